// SPDX-License-Identifier: Zlib
#include "vantorel/camera.h"

#include <cmath>

namespace vantorel {

namespace {

// A velocity below this on an axis nobody pushes counts as rest.
constexpr float VELOCITY_AT_REST = 1e-6f;

bool isZero(const Vector3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

Vector3 normalized(const Vector3& v) {
    Vector3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// Distance covered on one axis this frame. The acceleration term keeps the stored
// acceleration's sign whatever the push or the velocity, so it adds the same small amount
// toward plus on every moving axis; an axis at rest that nobody pushes stays put.
float axisDisplacement(float velocity, float push, float accel, float t) {
    if (push == 0.0f && std::abs(velocity) < VELOCITY_AT_REST) {
        return 0.0f;
    }
    return velocity * t + (0.5f * accel * t) * t;
}

float acceleratedVelocity(float velocity, float push, float accel, float limit, float t) {
    velocity += push * accel * t;
    if (velocity > limit) {
        return limit;
    }
    if (velocity < -limit) {
        return -limit;
    }
    return velocity;
}

// Brakes toward rest and stops at exactly zero.
float brakedVelocity(float velocity, float accel, float t) {
    if (velocity > 0.0f) {
        velocity -= accel * t;
        return velocity < 0.0f ? 0.0f : velocity;
    }
    velocity += accel * t;
    return velocity > 0.0f ? 0.0f : velocity;
}

float nextVelocity(float velocity, float push, float accel, float limit, float t) {
    return push != 0.0f ? acceleratedVelocity(velocity, push, accel, limit, t)
                        : brakedVelocity(velocity, accel, t);
}

}  // namespace

void Camera::perspective(float fovxDegrees, float aspect, float znear, float zfar) {
    const float aspectInv = 1.0f / aspect;
    const float e = 1.0f / std::tan(fovxDegrees * DEGREES_TO_RADIANS / 2.0f);
    const float fovy = 2.0f * std::atan(aspectInv / e);
    const float xScale = 1.0f / std::tan(fovy / 2.0f);
    const float yScale = xScale / aspectInv;

    projMatrix = Matrix4{};
    projMatrix(1, 1) = xScale;
    projMatrix(2, 2) = yScale;
    projMatrix(3, 3) = zfar / (zfar - znear);
    projMatrix(3, 4) = 1.0f;
    projMatrix(4, 3) = -znear * zfar / (zfar - znear);
}

void Camera::lookAt(const Vector3& eyePosition, const Vector3& target) {
    eye = eyePosition;
    zAxis = normalized(target - eye);

    const Vector3 right = normalized(cross(WORLD_Y_AXIS, zAxis));
    if (isZero(right)) {
        // Looking straight up or down leaves no horizontal right axis: keep the current one
        // and square the frame around the new viewing direction.
        yAxis = normalized(cross(zAxis, xAxis));
        xAxis = cross(yAxis, zAxis);
    } else {
        xAxis = right;
        yAxis = normalized(cross(zAxis, xAxis));
    }

    D3DXMatrixIdentity(&viewMatrix);
    viewMatrix(1, 1) = xAxis.x;
    viewMatrix(2, 1) = xAxis.y;
    viewMatrix(3, 1) = xAxis.z;
    viewMatrix(1, 2) = yAxis.x;
    viewMatrix(2, 2) = yAxis.y;
    viewMatrix(3, 2) = yAxis.z;
    viewMatrix(1, 3) = zAxis.x;
    viewMatrix(2, 3) = zAxis.y;
    viewMatrix(3, 3) = zAxis.z;
    viewMatrix(4, 1) = -dot(xAxis, eye);
    viewMatrix(4, 2) = -dot(yAxis, eye);
    viewMatrix(4, 3) = -dot(zAxis, eye);

    accumulatedPitchDegrees = std::asin(zAxis.y) * RADIANS_TO_DEGREES;
    D3DXQuaternionRotationMatrix(&orientation, &viewMatrix);
}

void Camera::setPosition(const Vector3& position) {
    eye = position;
    updateViewMatrix();
}

void Camera::setBehavior(CameraBehavior newBehavior) {
    // Entering first person from flight levels the camera: same place and viewing
    // direction, no roll, and the pitch limit counts from the current elevation.
    if (behavior == Flight && newBehavior == FirstPerson) {
        lookAt(eye, eye + zAxis);
    }
    behavior = newBehavior;
}

void Camera::updateViewMatrix() {
    D3DXQuaternionNormalize(&orientation, &orientation);
    D3DXMatrixRotationQuaternion(&viewMatrix, &orientation);

    xAxis = {viewMatrix(1, 1), viewMatrix(2, 1), viewMatrix(3, 1)};
    yAxis = {viewMatrix(1, 2), viewMatrix(2, 2), viewMatrix(3, 2)};
    zAxis = {viewMatrix(1, 3), viewMatrix(2, 3), viewMatrix(3, 3)};

    viewMatrix(4, 1) = -dot(xAxis, eye);
    viewMatrix(4, 2) = -dot(yAxis, eye);
    viewMatrix(4, 3) = -dot(zAxis, eye);
}

void Camera::rotate(float headingDegrees, float pitchDegrees, float rollDegrees) {
    // The quaternion routines turn the other way round from what the user expects of
    // heading and pitch; roll already agrees.
    headingDegrees = -headingDegrees;
    pitchDegrees = -pitchDegrees;

    if (behavior == FirstPerson) {
        rotateFirstPerson(headingDegrees, pitchDegrees);
    } else {
        rotateFlight(headingDegrees, pitchDegrees, rollDegrees);
    }
    updateViewMatrix();
}

void Camera::rotateFirstPerson(float headingDegrees, float pitchDegrees) {
    accumulatedPitchDegrees += pitchDegrees;

    // Apply only what is left up to straight up or straight down.
    if (accumulatedPitchDegrees > 90.0f) {
        pitchDegrees = 90.0f - (accumulatedPitchDegrees - pitchDegrees);
        accumulatedPitchDegrees = 90.0f;
    } else if (accumulatedPitchDegrees < -90.0f) {
        pitchDegrees = -90.0f - (accumulatedPitchDegrees - pitchDegrees);
        accumulatedPitchDegrees = -90.0f;
    }

    const float headingRadians = headingDegrees * DEGREES_TO_RADIANS;
    const float pitchRadians = pitchDegrees * DEGREES_TO_RADIANS;
    Quaternion rotation;

    // Heading about the world's up axis, applied before the orientation so the horizon stays
    // level whatever the pitch.
    if (headingRadians != 0.0f) {
        D3DXQuaternionRotationAxis(&rotation, &WORLD_Y_AXIS, headingRadians);
        D3DXQuaternionMultiply(&orientation, &rotation, &orientation);
    }

    // Pitch about the camera's own right axis.
    if (pitchRadians != 0.0f) {
        D3DXQuaternionRotationAxis(&rotation, &WORLD_X_AXIS, pitchRadians);
        D3DXQuaternionMultiply(&orientation, &orientation, &rotation);
    }
}

void Camera::rotateFlight(float headingDegrees, float pitchDegrees, float rollDegrees) {
    // Yaw, pitch and roll all about the camera's own axes.
    Quaternion rotation;
    D3DXQuaternionRotationYawPitchRoll(&rotation, headingDegrees * DEGREES_TO_RADIANS,
                                       pitchDegrees * DEGREES_TO_RADIANS,
                                       rollDegrees * DEGREES_TO_RADIANS);
    D3DXQuaternionMultiply(&orientation, &orientation, &rotation);
}

void Camera::move(float dx, float dy, float dz) {
    // First person walks on the level: forward is the viewing direction without its
    // vertical part, which the horizontal right axis gives even when looking straight down.
    const Vector3 forward =
        behavior == FirstPerson ? normalized(cross(xAxis, WORLD_Y_AXIS)) : zAxis;

    eye = eye + xAxis * dx;
    eye = eye + WORLD_Y_AXIS * dy;
    eye = eye + forward * dz;
    updateViewMatrix();
}

void Camera::updatePosition(const Vector3& direction, float elapsedTimeSec) {
    const Vector3& v = currentVelocity;
    const float t = elapsedTimeSec;
    if (v.x * v.x + v.y * v.y + v.z * v.z != 0.0f) {
        move(axisDisplacement(v.x, direction.x, acceleration.x, t),
             axisDisplacement(v.y, direction.y, acceleration.y, t),
             axisDisplacement(v.z, direction.z, acceleration.z, t));
    }
    updateVelocity(direction, elapsedTimeSec);
}

void Camera::updateVelocity(const Vector3& direction, float elapsedTimeSec) {
    const float t = elapsedTimeSec;
    currentVelocity.x =
        nextVelocity(currentVelocity.x, direction.x, acceleration.x, maxVelocity.x, t);
    currentVelocity.y =
        nextVelocity(currentVelocity.y, direction.y, acceleration.y, maxVelocity.y, t);
    currentVelocity.z =
        nextVelocity(currentVelocity.z, direction.z, acceleration.z, maxVelocity.z, t);
}

}  // namespace vantorel
