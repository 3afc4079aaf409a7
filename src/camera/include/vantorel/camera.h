// SPDX-License-Identifier: Zlib
#pragma once

#include <cstdint>

#include "vantorel/math.h"

namespace vantorel {

enum CameraBehavior : std::int32_t { FirstPerson = 0, Flight = 1 };

inline constexpr Vector3 WORLD_X_AXIS{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 WORLD_Y_AXIS{0.0f, 1.0f, 0.0f};

// A camera whose orientation is a unit quaternion. Every operation that turns or moves it
// rebuilds the axes and the view matrix before returning, so they never disagree with
// orientation and eye. Accessors store or read one field and nothing else.
class Camera {
  public:
    constexpr Camera() = default;

    void perspective(float fovxDegrees, float aspect, float znear, float zfar);
    void lookAt(const Vector3& eyePosition, const Vector3& target);
    void setPosition(const Vector3& position);
    void setBehavior(CameraBehavior newBehavior);
    void updateViewMatrix();

    // Angles in degrees: a positive heading turns right, a positive pitch looks down and a
    // positive roll banks right. First person ignores the roll.
    void rotate(float headingDegrees, float pitchDegrees, float rollDegrees);

    // Distances along the right axis, the world's up axis and forward.
    void move(float dx, float dy, float dz);

    // Moves by the current velocity, then accelerates toward direction (components -1, 0 or
    // 1 along right, up, forward) or brakes the axes nobody pushes.
    void updatePosition(const Vector3& direction, float elapsedTimeSec);

    CameraBehavior getBehavior() const { return behavior; }
    const Vector3& getPosition() const { return eye; }
    const Vector3& getCurrentVelocity() const { return currentVelocity; }
    void setCurrentVelocity(const Vector3& velocity) { currentVelocity = velocity; }
    void setAcceleration(const Vector3& value) { acceleration = value; }
    void setMaxVelocity(const Vector3& value) { maxVelocity = value; }
    float getRotationSpeed() const { return rotationSpeed; }
    void setRotationSpeed(float degreesPerUnit) { rotationSpeed = degreesPerUnit; }
    const Matrix4& getViewMatrix() const { return viewMatrix; }
    const Matrix4& getProjectionMatrix() const { return projMatrix; }

    float getAccumulatedPitchDegrees() const { return accumulatedPitchDegrees; }
    const Vector3& getXAxis() const { return xAxis; }
    const Vector3& getYAxis() const { return yAxis; }
    const Vector3& getZAxis() const { return zAxis; }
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
