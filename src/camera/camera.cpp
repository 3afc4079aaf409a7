// SPDX-License-Identifier: Zlib
#include "vantorel/camera.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// A velocity below this on an axis nobody pushes counts as rest.
constexpr float VELOCITY_AT_REST = 1e-6f;

bool isZero(const Vector3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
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

struct AxisStep {
    float distance;
    float velocity;
};

// The velocity ramps at accel from velocity toward target and then holds it; the distance is
// the exact area under that over t.
AxisStep exactAxisStep(float velocity, float target, float accel, float t) {
    const float gap = target - velocity;
    if (gap == 0.0f || accel <= 0.0f) {
        return {velocity * t, velocity};
    }
    const float rampTime = std::abs(gap) / accel;
    if (t < rampTime) {
        const float a = gap > 0.0f ? accel : -accel;
        const float reached = velocity + a * t;
        return {(velocity + reached) * 0.5f * t,
                gap > 0.0f ? std::min(reached, target) : std::max(reached, target)};
    }
    return {(velocity + target) * 0.5f * rampTime + target * (t - rampTime), target};
}

float clampedTo(float value, float lowest, float highest) {
    return std::max(lowest, std::min(value, highest));
}

}  // namespace

void Camera::setPerspectiveFovY(float fovyDegrees, float aspect, float zNear, float zFar) {
    projMatrix = perspectiveFovY(fovyDegrees * DEGREES_TO_RADIANS, aspect, zNear, zFar);
}

void Camera::setPerspectiveFovX(float fovxDegrees, float aspect, float zNear, float zFar) {
    projMatrix = perspectiveFovX(fovxDegrees * DEGREES_TO_RADIANS, aspect, zNear, zFar);
}

void Camera::setPerspectiveFovXZoomedByAspect(float fovxDegrees, float aspect, float zNear,
                                              float zFar) {
    // Through the vertical angle the aspect gives, whose cotangent is then taken as the
    // horizontal scale: that multiplies both scales by the aspect.
    const float aspectInv = 1.0f / aspect;
    const float e = 1.0f / std::tan(fovxDegrees * DEGREES_TO_RADIANS / 2.0f);
    const float fovy = 2.0f * std::atan(aspectInv / e);
    const float xScale = 1.0f / std::tan(fovy / 2.0f);
    const float yScale = xScale / aspectInv;
    projMatrix = perspectiveFromScales(xScale, yScale, zNear, zFar);
}

void Camera::lookAt(const Vector3& eyePosition, const Vector3& target) {
    lookAt(eyePosition, target, WORLD_Y_AXIS);
}

void Camera::lookAt(const Vector3& eyePosition, const Vector3& target, const Vector3& up) {
    aim(eyePosition, target, behavior == Flight ? up : WORLD_Y_AXIS);
    if (behavior == Orbit) {
        orbitDistance = clampedTo(length(target - eyePosition), orbitNearest, orbitFarthest);
        standBackFrom(target);
        rotateOrbit(0.0f, 0.0f);
    }
}

void Camera::aim(const Vector3& eyePosition, const Vector3& target, const Vector3& up) {
    eye = eyePosition;
    zAxis = normalize(target - eye);

    const Vector3 right = normalize(cross(up, zAxis));
    if (isZero(right)) {
        // Looking along the up direction leaves no right axis square to both: keep the
        // current one and square the frame around the new viewing direction.
        yAxis = normalize(cross(zAxis, xAxis));
        xAxis = cross(yAxis, zAxis);
    } else {
        xAxis = right;
        yAxis = normalize(cross(zAxis, xAxis));
    }

    viewMatrix = Matrix4::identity();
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
    orientation = quaternionFromMatrix(viewMatrix);
}

void Camera::setPosition(const Vector3& position) {
    eye = position;
    updateViewMatrix();
}

void Camera::setOrientation(const Quaternion& newOrientation) {
    const Vector3 target = getOrbitTarget();
    orientation = newOrientation;
    updateViewMatrix();
    if (behavior != Flight) {
        aim(eye, eye + zAxis, WORLD_Y_AXIS);
    }
    if (behavior == Orbit) {
        standBackFrom(target);
        rotateOrbit(0.0f, 0.0f);
    }
}

void Camera::setBehavior(CameraBehavior newBehavior) {
    // Leaving flight levels the camera: same place and viewing direction, no roll, and the
    // pitch limit counts from the current elevation.
    if (behavior == Flight && newBehavior != Flight) {
        aim(eye, eye + zAxis, WORLD_Y_AXIS);
    }
    const bool entersOrbit = newBehavior == Orbit && behavior != Orbit;
    behavior = newBehavior;
    if (entersOrbit) {
        rotateOrbit(0.0f, 0.0f);
    }
}

void Camera::updateViewMatrix() {
    orientation = normalize(orientation);
    rebuildViewMatrix();
}

void Camera::rebuildViewMatrix() {
    viewMatrix = Matrix4::rotation(orientation);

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

    switch (behavior) {
        case FirstPerson:
            rotateFirstPerson(headingDegrees, pitchDegrees);
            break;
        case Flight:
            rotateFlight(headingDegrees, pitchDegrees, rollDegrees);
            break;
        case Orbit:
            rotateOrbit(headingDegrees, pitchDegrees);
            return;
    }
    updateViewMatrix();
}

void Camera::rotateFirstPerson(float headingDegrees, float pitchDegrees) {
    turnLevel(headingDegrees, pitchDegrees, -90.0f, 90.0f);
}

void Camera::turnLevel(float headingDegrees, float pitchDegrees, float lowest, float highest) {
    accumulatedPitchDegrees += pitchDegrees;

    // Apply only what is left up to the limit; one already passed is brought back to it.
    if (accumulatedPitchDegrees > highest) {
        pitchDegrees = highest - (accumulatedPitchDegrees - pitchDegrees);
        accumulatedPitchDegrees = highest;
    } else if (accumulatedPitchDegrees < lowest) {
        pitchDegrees = lowest - (accumulatedPitchDegrees - pitchDegrees);
        accumulatedPitchDegrees = lowest;
    }

    const float headingRadians = headingDegrees * DEGREES_TO_RADIANS;
    const float pitchRadians = pitchDegrees * DEGREES_TO_RADIANS;

    // Heading about the world's up axis, applied before the orientation so the horizon stays
    // level whatever the pitch.
    if (headingRadians != 0.0f) {
        orientation = orientation * Quaternion::fromAxisAngle(WORLD_Y_AXIS, headingRadians);
    }

    // Pitch about the camera's own right axis.
    if (pitchRadians != 0.0f) {
        orientation = Quaternion::fromAxisAngle(WORLD_X_AXIS, pitchRadians) * orientation;
    }
}

void Camera::rotateFlight(float headingDegrees, float pitchDegrees, float rollDegrees) {
    // Yaw, pitch and roll all about the camera's own axes.
    orientation = Quaternion::fromYawPitchRoll(headingDegrees * DEGREES_TO_RADIANS,
                                               pitchDegrees * DEGREES_TO_RADIANS,
                                               rollDegrees * DEGREES_TO_RADIANS) *
                  orientation;
}

void Camera::rotateOrbit(float headingDegrees, float pitchDegrees) {
    // Turn as in first person, then stand back from the same target along the new view.
    const Vector3 target = getOrbitTarget();
    turnLevel(headingDegrees, pitchDegrees, orbitLowestPitch, orbitHighestPitch);
    updateViewMatrix();
    standBackFrom(target);
}

void Camera::standBackFrom(const Vector3& target) {
    eye = target - zAxis * orbitDistance;
    updateViewMatrix();
}

void Camera::move(float dx, float dy, float dz) {
    // Walking and orbiting stay on the level: forward is the viewing direction without its
    // vertical part, which the horizontal right axis gives even when looking straight down.
    const Vector3 forward = behavior == Flight ? zAxis : normalize(cross(xAxis, WORLD_Y_AXIS));

    eye = eye + xAxis * dx;
    eye = eye + WORLD_Y_AXIS * dy;
    eye = eye + forward * dz;
    updateViewMatrix();
}

void Camera::updatePosition(const Vector3& direction, float elapsedTimeSec) {
    if (integration == Integration::Exact) {
        updatePositionExactly(direction, elapsedTimeSec);
        return;
    }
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

void Camera::updatePositionExactly(const Vector3& direction, float elapsedTimeSec) {
    const float pushLength = length(direction);
    const Vector3 push = pushLength > 1.0f ? direction / pushLength : direction;
    const float t = elapsedTimeSec;
    const AxisStep x = exactAxisStep(currentVelocity.x, push.x * maxVelocity.x, acceleration.x, t);
    const AxisStep y = exactAxisStep(currentVelocity.y, push.y * maxVelocity.y, acceleration.y, t);
    const AxisStep z = exactAxisStep(currentVelocity.z, push.z * maxVelocity.z, acceleration.z, t);
    currentVelocity = {x.velocity, y.velocity, z.velocity};
    move(x.distance, y.distance, z.distance);
}

Camera::State Camera::state() const {
    return {eye, orientation, behavior, currentVelocity, accumulatedPitchDegrees, orbitDistance};
}

void Camera::setState(const State& state) {
    eye = state.position;
    orientation = state.orientation;
    behavior = state.behavior;
    currentVelocity = state.velocity;
    accumulatedPitchDegrees = state.accumulatedPitchDegrees;
    orbitDistance = state.orbitDistance;
    // Renormalising would move the orientation's last bits: it is unit as given.
    rebuildViewMatrix();
}

void Camera::setOrbitTarget(const Vector3& target) {
    standBackFrom(target);
}

void Camera::setOrbitDistance(float distance) {
    const Vector3 target = getOrbitTarget();
    orbitDistance = clampedTo(distance, orbitNearest, orbitFarthest);
    standBackFrom(target);
}

void Camera::zoom(float factor) {
    setOrbitDistance(orbitDistance * factor);
}

void Camera::setOrbitDistanceLimits(float nearest, float farthest) {
    orbitNearest = nearest;
    orbitFarthest = farthest;
    setOrbitDistance(orbitDistance);
}

void Camera::setOrbitPitchLimits(float lowestDegrees, float highestDegrees) {
    orbitLowestPitch = lowestDegrees;
    orbitHighestPitch = highestDegrees;
    if (behavior == Orbit) {
        rotateOrbit(0.0f, 0.0f);
    }
}

}  // namespace vantorel
