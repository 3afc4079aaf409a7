// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera.h"
#include "camera_checks.h"

namespace {

// Checks the state a camera holds outside of plain turning: its initial values, projection, aiming
// with lookAt, changes of behavior and the view matrix. Most tests copy the camera or some of its
// vectors, make one change and compare, exactly where nothing may move and within a tolerance
// where the axes are recomputed. The identity matrix built here is the expected value for a camera
// that has not been moved or turned.
Matrix4 identity() {
    Matrix4 m;
    D3DXMatrixIdentity(&m);
    return m;
}

}  // namespace

TEST(CameraConstruction, GlobalCameraStartsInFlightAtTheOriginWithIdentityMatrices) {
    // This is the one test here that reads the global camera, and it needs it untouched; the
    // others work on cameras of their own.
    EXPECT_EQ(camera.getBehavior(), Flight);
    EXPECT_EQ(camera.getAccumulatedPitchDegrees(), 0.0f);
    EXPECT_EQ(camera.getRotationSpeed(), 0.3f);
    expectVectorEq(camera.getPosition(), {0, 0, 0});
    expectVectorEq(camera.getXAxis(), {1, 0, 0});
    expectVectorEq(camera.getYAxis(), {0, 1, 0});
    expectVectorEq(camera.getZAxis(), {0, 0, 1});
    expectVectorEq(camera.getCurrentVelocity(), {0, 0, 0});
    EXPECT_EQ(camera.getOrientation().w, 1.0f);
    expectMatrixEq(camera.getViewMatrix(), identity());
    expectMatrixEq(camera.getProjectionMatrix(), identity());
    // Checked at compile time, so a changed size or numbering of the enumeration stops the build.
    static_assert(sizeof(CameraBehavior) == 4 && FirstPerson == 0 && Flight == 1);
}

TEST(CameraPerspective, ScalesByAspectAndMapsNearToZeroAndFarToOne) {
    struct Case {
        float aspect, m11, m22;
    };
    const Case cases[] = {{4.0f / 3.0f, 4.0f / 3.0f, 16.0f / 9.0f}, {1.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        Camera cam;
        cam.perspective(90.0f, c.aspect, 0.1f, 100.0f);
        const Matrix4& p = cam.getProjectionMatrix();
        // Only five elements are set, yet all sixteen are compared, so the rest of a new Matrix4
        // has to be zero.
        Matrix4 expected;
        expected(1, 1) = c.m11;
        expected(2, 2) = c.m22;
        // far / (far - near) = 100 / 99.9 = 1000/999, and the element at (4, 3) is minus near
        // times that, -100/999.
        expected(3, 3) = 1000.0f / 999.0f;
        expected(3, 4) = 1.0f;
        expected(4, 3) = -100.0f / 999.0f;
        for (int row = 1; row <= 4; ++row) {
            for (int col = 1; col <= 4; ++col) {
                EXPECT_FLOAT_EQ(p(row, col), expected(row, col)) << "m" << row << col;
            }
        }
        // Depth after the division by w = z.
        EXPECT_NEAR((0.1f * p(3, 3) + p(4, 3)) / 0.1f, 0.0f, NEAR);
        // At the far plane (100000 - 100) / 999 = 100, and dividing by w = 100 gives 1.
        EXPECT_FLOAT_EQ((100.0f * p(3, 3) + p(4, 3)) / 100.0f, 1.0f);
    }
}

TEST(CameraPerspective, LeavesTheViewAlone) {
    Camera cam = startUpCamera();
    const Camera before = cam;
    cam.perspective(60.0f, 2.0f, 0.5f, 50.0f);
    expectSameState(cam, before);
}

TEST(CameraStartUp, StandsOneUnitUpLookingAlongZInFirstPerson) {
    const Camera cam = startUpCamera();
    expectVectorEq(cam.getPosition(), {0, 1, 0});
    Matrix4 expected = identity();
    // The translation is the negated eye position along each axis, so standing one unit up puts -1
    // in the y column.
    expected(4, 2) = -1.0f;
    expectMatrixEq(cam.getViewMatrix(), expected);
    EXPECT_EQ(cam.getBehavior(), FirstPerson);
    EXPECT_EQ(cam.getAccumulatedPitchDegrees(), 0.0f);
    expectConsistent(cam);
}

TEST(CameraLookAt, AimsWithoutRollAndRecordsTheElevation) {
    struct Case {
        Vector3 eye, target, xAxis, zAxis;
        float pitchDegrees;
    };
    const float half = std::sqrt(2.0f) / 2.0f;
    // In the last case the direction is (-4, -3, 0) with length 5, so forward is (-0.8, -0.6, 0)
    // and the pitch is asin(-0.6), about -36.87 degrees. The starting camera is in flight with no
    // turn, and the resulting right axis is level in all three.
    const Case cases[] = {
        {{0, 1, 0}, {0, 2, 1}, {1, 0, 0}, {0, half, half}, 45.0f},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {1, 0, 0}, 0.0f},
        {{2, 3, -1}, {-2, 0, -1}, {0, 0, 1}, {-0.8f, -0.6f, 0}, -36.869898f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.target.x << ", " << c.target.y << ", " << c.target.z);
        Camera cam;
        cam.lookAt(c.eye, c.target);
        expectVectorEq(cam.getPosition(), c.eye);
        expectVectorNear(cam.getXAxis(), c.xAxis, NEAR);
        expectVectorNear(cam.getZAxis(), c.zAxis, NEAR);
        EXPECT_NEAR(cam.getAccumulatedPitchDegrees(), c.pitchDegrees, 1e-4f);
        expectConsistent(cam);
    }
}

// Straight up or down there is no horizontal right axis; the camera keeps the one it had.
TEST(CameraLookAt, StraightUpOrDownKeepsTheCurrentRightAxis) {
    struct Case {
        const char* name;
        float headingDegrees;
        Vector3 target, xAxis, yAxis;
        float pitchDegrees;
    };
    // The up axis follows from forward x right. Looking up with right at +x gives -z; after the
    // turn right is -z, and up becomes -x.
    const Case cases[] = {
        {"up", 0.0f, {0, 5, 0}, {1, 0, 0}, {0, 0, -1}, 90.0f},
        {"down", 0.0f, {0, -3, 0}, {1, 0, 0}, {0, 0, 1}, -90.0f},
        {"up after turning right", 90.0f, {0, 5, 0}, {0, 0, -1}, {-1, 0, 0}, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera cam = flightCamera();
        cam.rotate(c.headingDegrees, 0.0f, 0.0f);
        cam.lookAt({0, 1, 0}, c.target);
        expectVectorNear(cam.getXAxis(), c.xAxis, NEAR);
        expectVectorNear(cam.getYAxis(), c.yAxis, NEAR);
        // The eye is at height 1, so a target above that means straight up and one below it
        // straight down.
        expectVectorNear(cam.getZAxis(), {0, c.target.y > 1 ? 1.0f : -1.0f, 0}, NEAR);
        EXPECT_EQ(cam.getAccumulatedPitchDegrees(), c.pitchDegrees);
        expectConsistent(cam);
    }
}

TEST(CameraLookAt, StraightUpKeepsTheRightAxisLevelWhenTheCameraWasBanked) {
    Camera cam = flightCamera();
    cam.rotate(0.0f, 0.0f, 40.0f);
    cam.lookAt({0, 1, 0}, {0, 4, 0});
    EXPECT_NEAR(cam.getXAxis().y, 0.0f, NEAR);
    // The bank leaves the right axis at x = cos 40, about 0.77, so keeping it unchanged would
    // fail. It has to be levelled, which brings x back to 1.
    EXPECT_GT(cam.getXAxis().x, 0.99f);
    expectConsistent(cam);
}

TEST(CameraSetBehavior, LeavingFlightLevelsTheCameraInPlace) {
    Camera cam = flightCamera();
    cam.rotate(25.0f, -20.0f, 35.0f);
    cam.setPosition({1.5f, 2.0f, -3.0f});
    // The eye and forward are saved before the switch, because removing the bank may change only
    // the right and up axes.
    const Vector3 eye = cam.getPosition();
    const Vector3 forward = cam.getZAxis();

    cam.setBehavior(FirstPerson);

    EXPECT_EQ(cam.getBehavior(), FirstPerson);
    EXPECT_NEAR(cam.getXAxis().y, 0.0f, NEAR);
    expectVectorNear(cam.getPosition(), eye, NEAR);
    expectVectorNear(cam.getZAxis(), forward, NEAR);
    // The switch has to derive the recorded pitch from the direction of view, since first person
    // measures its 90 degree limit from it. Comparing sines checks that against forward's height.
    EXPECT_NEAR(std::sin(cam.getAccumulatedPitchDegrees() * DEGREES_TO_RADIANS), forward.y, NEAR);
    expectConsistent(cam);
}

TEST(CameraSetBehavior, LeavingFlightStraightUpGivesAFrameTheFirstPersonRulesCanTurn) {
    Camera cam = flightCamera();
    cam.rotate(30.0f, 0.0f, 0.0f);
    cam.lookAt({0, 1, 0}, {0, 2, 0});
    // Straight up, forward has no level part to derive a right axis from, so the one held before
    // the switch must survive it.
    const Vector3 right = cam.getXAxis();

    cam.setBehavior(FirstPerson);

    expectVectorNear(cam.getXAxis(), right, NEAR);
    EXPECT_EQ(cam.getAccumulatedPitchDegrees(), 90.0f);
    expectConsistent(cam);

    cam.rotate(0.0f, 30.0f, 0.0f);
    // Starting from 90, 30 degrees down leaves 60, and forward's height becomes sin 60 = 0.866. A
    // wrong recorded pitch after the switch would show up here.
    EXPECT_EQ(cam.getAccumulatedPitchDegrees(), 60.0f);
    EXPECT_NEAR(cam.getZAxis().y, std::sqrt(3.0f) / 2.0f, NEAR);
    EXPECT_NEAR(cam.getXAxis().y, 0.0f, NEAR);
    expectConsistent(cam);
}

TEST(CameraSetBehavior, OtherTransitionsChangeOnlyTheField) {
    Camera firstPerson = startUpCamera();
    firstPerson.rotate(40.0f, -20.0f, 0.0f);
    // One copy serves both comparisons below, because expectSameState does not look at the
    // behavior.
    const Camera before = firstPerson;

    firstPerson.setBehavior(FirstPerson);
    EXPECT_EQ(firstPerson.getBehavior(), FirstPerson);
    expectSameState(firstPerson, before);

    firstPerson.setBehavior(Flight);
    EXPECT_EQ(firstPerson.getBehavior(), Flight);
    expectSameState(firstPerson, before);

    Camera flight = flightCamera();
    flight.rotate(10.0f, 20.0f, 30.0f);
    const Camera banked = flight;
    flight.setBehavior(Flight);
    EXPECT_EQ(flight.getBehavior(), Flight);
    // Setting flight again must keep the bank: levelling belongs only to the change from flight to
    // first person.
    expectSameState(flight, banked);
}

TEST(CameraViewMatrix, StaysAUnitRotationThroughManyTurns) {
    // Each quaternion product rounds; without renormalising, the length drifts visibly long
    // before this many frames.
    Camera cam = flightCamera();
    for (int i = 0; i < 20000; ++i) {
        // The three cycles of 7, 5 and 3 frames line up again only after 105 frames, which varies
        // the mix of angles, including frames where some or all are zero.
        cam.rotate(0.7f * static_cast<float>(i % 7), -1.3f * static_cast<float>(i % 5),
                   0.9f * static_cast<float>(i % 3));
    }
    expectConsistent(cam);
}

TEST(CameraViewMatrix, FollowsPosition) {
    Camera cam = startUpCamera();
    cam.rotate(90.0f, 0.0f, 0.0f);
    cam.setPosition({3.0f, 2.0f, -4.0f});
    // Turned right, the camera's right axis is -z and its forward axis +x.
    const Matrix4& view = cam.getViewMatrix();
    // Each entry is minus the dot product of an axis and the eye. For the right axis (0, 0, -1)
    // that product is 4, giving -4; up gives -2 and forward, +x, gives -3.
    EXPECT_NEAR(view(4, 1), -4.0f, NEAR);
    EXPECT_NEAR(view(4, 2), -2.0f, NEAR);
    EXPECT_NEAR(view(4, 3), -3.0f, NEAR);
    expectConsistent(cam);
}
