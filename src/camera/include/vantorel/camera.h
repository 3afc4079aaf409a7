// SPDX-License-Identifier: Zlib
#pragma once

#include <cstdint>

#include "vantorel/math.h"

namespace vantorel {

/// How Camera::rotate and Camera::move act.
enum CameraBehavior : std::int32_t {
    /// Heading about the world's up axis, pitch within 90 degrees up and down, no roll;
    /// forward movement stays level.
    FirstPerson = 0,
    /// Yaw, pitch and roll about the camera's own axes, without limits; forward movement
    /// follows the viewing direction.
    Flight = 1
};

/// The world's x axis (right), (1, 0, 0).
inline constexpr Vector3 WORLD_X_AXIS{1.0f, 0.0f, 0.0f};
/// The world's up axis, (0, 1, 0).
inline constexpr Vector3 WORLD_Y_AXIS{0.0f, 1.0f, 0.0f};

/// A camera whose orientation is a unit quaternion, in a left-handed world with y up. Every
/// operation that turns or moves it rebuilds the axes and the view matrix before returning, so
/// they never disagree with orientation and eye. Accessors store or read one field and nothing
/// else. A new camera flies (Flight) at the origin looking along +z, with identity matrices, no
/// acceleration and a zero velocity limit.
class Camera {
  public:
    /// At the origin, looking along +z, in Flight; usable in constant initialisation.
    constexpr Camera() = default;

    /// Builds the projection matrix from a horizontal field of view in degrees, the width over
    /// the height, and the near and far planes. Depth maps to 0 at znear and 1 at zfar.
    void perspective(float fovxDegrees, float aspect, float znear, float zfar);
    /// Stands at eyePosition looking at target, without roll, and counts the first-person
    /// pitch from the elevation of that view.
    void lookAt(const Vector3& eyePosition, const Vector3& target);
    /// Moves to position; the orientation stays.
    void setPosition(const Vector3& position);
    /// Changes the behaviour. Entering FirstPerson from Flight levels the camera: same place
    /// and viewing direction, no roll.
    void setBehavior(CameraBehavior newBehavior);
    /// Rebuilds the axes and the view matrix from the orientation (renormalised) and the eye.
    void updateViewMatrix();

    /// Turns by angles in degrees: a positive heading turns right, a positive pitch looks down
    /// and a positive roll banks right. FirstPerson ignores the roll and stops the pitch at
    /// straight up or down.
    void rotate(float headingDegrees, float pitchDegrees, float rollDegrees);

    /// Moves by distances along the right axis, the world's up axis and forward (level in
    /// FirstPerson, the viewing direction in Flight).
    void move(float dx, float dy, float dz);

    /// Moves by the current velocity over elapsedTimeSec, then accelerates toward direction
    /// (components -1, 0 or 1 along right, up, forward) up to the velocity limit, or brakes the
    /// axes nobody pushes to rest.
    void updatePosition(const Vector3& direction, float elapsedTimeSec);

    /// The current behaviour.
    CameraBehavior getBehavior() const { return behavior; }
    /// Where the camera stands, in world space.
    const Vector3& getPosition() const { return eye; }
    /// Velocity along right, up and forward, in units per second.
    const Vector3& getCurrentVelocity() const { return currentVelocity; }
    /// Replaces the velocity along right, up and forward.
    void setCurrentVelocity(const Vector3& velocity) { currentVelocity = velocity; }
    /// Acceleration along right, up and forward, in units per second squared; also the rate
    /// of braking.
    void setAcceleration(const Vector3& value) { acceleration = value; }
    /// The limit of the velocity's magnitude on each of right, up and forward.
    void setMaxVelocity(const Vector3& value) { maxVelocity = value; }
    /// Degrees of turn per unit of mouse motion, for the caller's use; 0.3 at construction.
    float getRotationSpeed() const { return rotationSpeed; }
    /// Stores the degrees of turn per unit of mouse motion.
    void setRotationSpeed(float degreesPerUnit) { rotationSpeed = degreesPerUnit; }
    /// World space to camera space, for row vectors.
    const Matrix4& getViewMatrix() const { return viewMatrix; }
    /// Camera space to clip space, for row vectors.
    const Matrix4& getProjectionMatrix() const { return projMatrix; }

    /// FirstPerson: degrees above the horizon, within -90 to 90.
    float getAccumulatedPitchDegrees() const { return accumulatedPitchDegrees; }
    /// The camera's right axis in world space.
    const Vector3& getXAxis() const { return xAxis; }
    /// The camera's up axis in world space.
    const Vector3& getYAxis() const { return yAxis; }
    /// The camera's forward axis in world space: the viewing direction.
    const Vector3& getZAxis() const { return zAxis; }
    /// The unit quaternion whose matrix is the rotation part of the view matrix.
    const Quaternion& getOrientation() const { return orientation; }

  private:
    static constexpr Matrix4 identityMatrix() {
        Matrix4 m;
        m(1, 1) = m(2, 2) = m(3, 3) = m(4, 4) = 1.0f;
        return m;
    }

    void rotateFirstPerson(float headingDegrees, float pitchDegrees);
    void rotateFlight(float headingDegrees, float pitchDegrees, float rollDegrees);
    void updateVelocity(const Vector3& direction, float elapsedTimeSec);

    CameraBehavior behavior = Flight;
    float accumulatedPitchDegrees = 0.0f;  // first person: degrees above the horizon
    float rotationSpeed = 0.3f;            // degrees per unit of mouse motion
    Vector3 eye{0.0f, 0.0f, 0.0f};
    Vector3 xAxis{1.0f, 0.0f, 0.0f};
    Vector3 yAxis{0.0f, 1.0f, 0.0f};
    Vector3 zAxis{0.0f, 0.0f, 1.0f};
    // Measured along right, world up and forward, not along the world axes.
    Vector3 acceleration{0.0f, 0.0f, 0.0f};
    Vector3 currentVelocity{0.0f, 0.0f, 0.0f};
    Vector3 maxVelocity{0.0f, 0.0f, 0.0f};
    Quaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
    Matrix4 viewMatrix = identityMatrix();
    Matrix4 projMatrix = identityMatrix();
};

}  // namespace vantorel
