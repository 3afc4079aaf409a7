// SPDX-License-Identifier: Zlib
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera.h"
#include "math/vector_checks.h"

inline constexpr float NEAR = 1e-6f;
inline constexpr float FRAME_TIME = 1.0f / 60.0f;

inline void expectMatrixEq(const Matrix4& actual, const Matrix4& expected) {
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 4; ++col) {
            EXPECT_EQ(actual(row, col), expected(row, col)) << "m" << row << col;
        }
    }
}

// Pitch, position, axes, orientation and view, compared exactly.
inline void expectSameState(const vantorel::Camera& actual, const vantorel::Camera& expected) {
    EXPECT_EQ(actual.getAccumulatedPitchDegrees(), expected.getAccumulatedPitchDegrees());
    expectVectorEq(actual.getPosition(), expected.getPosition());
    expectVectorEq(actual.getXAxis(), expected.getXAxis());
    expectVectorEq(actual.getYAxis(), expected.getYAxis());
    expectVectorEq(actual.getZAxis(), expected.getZAxis());
    EXPECT_EQ(actual.getOrientation().x, expected.getOrientation().x);
    EXPECT_EQ(actual.getOrientation().y, expected.getOrientation().y);
    EXPECT_EQ(actual.getOrientation().z, expected.getOrientation().z);
    EXPECT_EQ(actual.getOrientation().w, expected.getOrientation().w);
    expectMatrixEq(actual.getViewMatrix(), expected.getViewMatrix());
}

// The camera's invariants: a unit orientation whose matrix is the view's rotation, orthonormal
// axes in its columns, and the translation row that takes eye to the origin.
inline void expectConsistent(const vantorel::Camera& cam) {
    const Quaternion& q = cam.getOrientation();
    EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1.0f, NEAR);

    const Matrix4& view = cam.getViewMatrix();
    Matrix4 rotation;
    D3DXMatrixRotationQuaternion(&rotation, &q);
    for (int row = 1; row <= 3; ++row) {
        for (int col = 1; col <= 3; ++col) {
            EXPECT_NEAR(view(row, col), rotation(row, col), NEAR) << "m" << row << col;
        }
    }

    const Vector3 axes[] = {cam.getXAxis(), cam.getYAxis(), cam.getZAxis()};
    const Vector3& eye = cam.getPosition();
    for (int i = 0; i < 3; ++i) {
        const int col = i + 1;
        expectVectorNear(axes[i], {view(1, col), view(2, col), view(3, col)}, NEAR);
        EXPECT_NEAR(dot(axes[i], axes[i]), 1.0f, 4 * NEAR);
        EXPECT_NEAR(dot(axes[i], axes[(i + 1) % 3]), 0.0f, 4 * NEAR);
        EXPECT_NEAR(view(4, col), -dot(axes[i], eye), 4 * NEAR);
        EXPECT_EQ(view(col, 4), 0.0f);
    }
    EXPECT_EQ(view(4, 4), 1.0f);
    // A left-handed frame: right x up = forward.
    expectVectorNear(cross(axes[0], axes[1]), axes[2], 4 * NEAR);
}

// The camera as the program sets it up: a 4:3 window, first person, standing one unit up.
inline Camera startUpCamera() {
    Camera cam;
    cam.perspective(90.0f, 4.0f / 3.0f, 0.1f, 100.0f);
    cam.setBehavior(FirstPerson);
    cam.setPosition({0.0f, 1.0f, 0.0f});
    cam.setAcceleration({8.0f, 8.0f, 8.0f});
    cam.setMaxVelocity({2.0f, 2.0f, 2.0f});
    return cam;
}

inline Camera flightCamera() {
    Camera cam = startUpCamera();
    cam.setBehavior(Flight);
    return cam;
}
