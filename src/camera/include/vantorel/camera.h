// SPDX-License-Identifier: Zlib
#pragma once

/// @file
/// The quaternion camera, its behaviours and its state in text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vantorel/export.h"
#include "vantorel/math.h"

namespace vantorel {

/// How Camera::rotate and Camera::move act.
enum CameraBehavior : std::int32_t {
    /// Heading about the world's up axis, pitch within 90 degrees up and down, no roll;
    /// forward movement stays level.
    FirstPerson = 0,
    /// Yaw, pitch and roll about the camera's own axes, without limits; forward movement
    /// follows the viewing direction.
    Flight = 1,
    /// Circles a target point at a distance, looking at it: heading about the world's up axis,
    /// pitch within the orbit's limits, no roll; movement carries target and camera together.
    Orbit = 2
};

/// How Camera::updatePosition turns input and time into movement.
enum class Integration : std::int32_t {
    /// One step per call: move by the velocity the camera had on entry (plus half the stored
    /// acceleration times t squared), then accelerate each pushed axis by push times
    /// acceleration times t up to its limit, or brake it. Distances depend on the frame rate.
    FrameStep = 0,
    /// The velocity follows the push through the call's time, ramping at the acceleration
    /// toward push times the limit, and the distance is its exact integral: the same input for
    /// the same time travels the same distance at any frame rate. A push longer than 1 is
    /// scaled to length 1, so a diagonal is no faster than a straight push, and a part push
    /// (an analog stick) sets a part of the limit as target speed.
    Exact = 1
};

/// The world's x axis (right), (1, 0, 0).
inline constexpr Vector3 WORLD_X_AXIS{1.0f, 0.0f, 0.0f};
/// The world's up axis, (0, 1, 0).
inline constexpr Vector3 WORLD_Y_AXIS{0.0f, 1.0f, 0.0f};

/// A camera whose orientation is a unit quaternion, in a left-handed world with y up. Every
/// operation that turns or moves it rebuilds the axes and the view matrix before returning, so
/// they never disagree with orientation and eye. A new camera flies (Flight) at the origin
/// looking along +z, with identity matrices; it accelerates at 8 units per second squared up to
/// 2 units per second on each axis, by Integration::Exact.
class VANTOREL_CAMERA_API Camera {
  public:
    /// What places and moves the camera: enough to give a camera back exactly the pose and
    /// motion it had. The projection and the settings (acceleration, limits, integration) are
    /// not part of it.
    struct State {
        Vector3 position;                      ///< the eye, in world space
        Quaternion orientation;                ///< unit; the rotation of the view matrix
        CameraBehavior behavior = Flight;      ///< the behaviour
        Vector3 velocity;                      ///< along right, up and forward
        float accumulatedPitchDegrees = 0.0f;  ///< first person and orbit: the elevation
        float orbitDistance = 5.0f;            ///< orbit: from the eye to the target
    };

    /// At the origin, looking along +z, in Flight; usable in constant initialisation.
    constexpr Camera() = default;

    /// The projection by the vertical field of view in degrees, the width over the height,
    /// and the near and far planes; depth maps to 0 at zNear and 1 at zFar.
    void setPerspectiveFovY(float fovyDegrees, float aspect, float zNear, float zFar);
    /// The projection by the horizontal field of view in degrees; otherwise as
    /// setPerspectiveFovY.
    void setPerspectiveFovX(float fovxDegrees, float aspect, float zNear, float zFar);
    /// The projection of setPerspectiveFovX magnified by the aspect: both scales are multiplied
    /// by it, so fovxDegrees spans the picture only when aspect is 1. At 4:3, 90 degrees spans
    /// 73.74 across and 58.72 up and down; the proportions stay right.
    void setPerspectiveFovXZoomedByAspect(float fovxDegrees, float aspect, float zNear, float zFar);

    /// Stands at eyePosition looking at target, without roll, and counts the pitch from the
    /// elevation of that view. In Orbit, target becomes the orbit's target and its distance
    /// the orbit's distance (within the distance limits).
    void lookAt(const Vector3& eyePosition, const Vector3& target);
    /// As lookAt(eyePosition, target), but in Flight the camera's up axis is the part of up
    /// square to the view, so the roll up gives is kept. The other behaviours have no roll and
    /// use the world's up axis.
    void lookAt(const Vector3& eyePosition, const Vector3& target, const Vector3& up);
    /// Moves to position; the orientation stays. In Orbit the target moves with it.
    void setPosition(const Vector3& position);
    /// Turns to orientation, renormalised. FirstPerson and Orbit then drop any roll, as
    /// lookAt does; Orbit keeps its target and circles to the new side of it.
    void setOrientation(const Quaternion& orientation);
    /// Changes the behaviour. Entering FirstPerson or Orbit from Flight levels the camera: same
    /// place and viewing direction, no roll. Orbit takes as target the point its distance
    /// ahead, and brings a pitch beyond its limits back to the nearer limit.
    void setBehavior(CameraBehavior newBehavior);
    /// Rebuilds the axes and the view matrix from the orientation (renormalised) and the eye.
    void updateViewMatrix();

    /// Turns by angles in degrees: a positive heading turns right, a positive pitch looks down
    /// and a positive roll banks right. FirstPerson ignores the roll and stops the pitch at
    /// straight up or down; Orbit circles the target the same way, within its pitch limits.
    void rotate(float headingDegrees, float pitchDegrees, float rollDegrees);

    /// Moves by distances along the right axis, the world's up axis and forward (level in
    /// FirstPerson and Orbit, the viewing direction in Flight).
    void move(float dx, float dy, float dz);

    /// Moves over elapsedTimeSec by the velocity, which follows direction (components from -1
    /// to 1 along right, up and forward; 0 on an axis nobody pushes, which brakes to rest), as
    /// the Integration chosen says.
    void updatePosition(const Vector3& direction, float elapsedTimeSec);

    /// The pose and motion, to give back with setState.
    State state() const;
    /// Takes the pose and motion state() gave, exactly: the same orientation to the bit, the
    /// same axes and view matrix.
    void setState(const State& state);

    /// The current behaviour.
    CameraBehavior getBehavior() const { return behavior; }
    /// Where the camera stands, in world space.
    const Vector3& getPosition() const { return eye; }
    /// Velocity along right, up and forward, in units per second.
    const Vector3& getCurrentVelocity() const { return currentVelocity; }
    /// Replaces the velocity along right, up and forward.
    constexpr void setCurrentVelocity(const Vector3& velocity) { currentVelocity = velocity; }
    /// Acceleration along right, up and forward, in units per second squared.
    const Vector3& getAcceleration() const { return acceleration; }
    /// Acceleration along right, up and forward, in units per second squared; also the rate
    /// of braking. Meant to be 0 or more.
    constexpr void setAcceleration(const Vector3& value) { acceleration = value; }
    /// The limit of the velocity's magnitude on each of right, up and forward.
    const Vector3& getMaxVelocity() const { return maxVelocity; }
    /// The limit of the velocity's magnitude on each of right, up and forward; 0 or more.
    constexpr void setMaxVelocity(const Vector3& value) { maxVelocity = value; }
    /// How updatePosition integrates.
    Integration getIntegration() const { return integration; }
    /// Chooses how updatePosition integrates; the velocity carries over.
    constexpr void setIntegration(Integration value) { integration = value; }
    /// World space to camera space, for row vectors.
    const Matrix4& getViewMatrix() const { return viewMatrix; }
    /// Camera space to clip space, for row vectors.
    const Matrix4& getProjectionMatrix() const { return projMatrix; }

    /// FirstPerson and Orbit: degrees of the view above the horizon, within the pitch limits.
    float getAccumulatedPitchDegrees() const { return accumulatedPitchDegrees; }
    /// The camera's right axis in world space.
    const Vector3& getXAxis() const { return xAxis; }
    /// The camera's up axis in world space.
    const Vector3& getYAxis() const { return yAxis; }
    /// The camera's forward axis in world space: the viewing direction.
    const Vector3& getZAxis() const { return zAxis; }
    /// The unit quaternion whose matrix is the rotation part of the view matrix: q * v takes
    /// a world direction v into camera space.
    const Quaternion& getOrientation() const { return orientation; }

    /// The point the orbit circles: the distance ahead of the eye (in any behaviour).
    Vector3 getOrbitTarget() const { return eye + zAxis * orbitDistance; }
    /// Moves the camera so that it keeps its orientation and distance with target ahead: call
    /// it every frame with a moving object's position to follow it.
    void setOrbitTarget(const Vector3& target);
    /// From the eye to the target.
    float getOrbitDistance() const { return orbitDistance; }
    /// Stands at distance (within the limits) from the target, on the same line of sight.
    void setOrbitDistance(float distance);
    /// Multiplies the distance to the target by factor (below 1 comes closer), within the
    /// limits; the target stays.
    void zoom(float factor);
    /// The nearest and farthest distance, 0 < nearest <= farthest; 0.1 and 1000 at first.
    /// The current distance is brought within them.
    void setOrbitDistanceLimits(float nearest, float farthest);
    /// The lowest and highest elevation of the view in Orbit, in degrees, -90 <= lowest <=
    /// highest <= 90; -90 and 90 at first. (-89, 0) keeps the camera above the target's
    /// horizon and off the pole. In Orbit the current pitch is brought within them.
    void setOrbitPitchLimits(float lowestDegrees, float highestDegrees);

  private:
    void rebuildViewMatrix();
    void aim(const Vector3& eyePosition, const Vector3& target, const Vector3& up);
    void rotateFirstPerson(float headingDegrees, float pitchDegrees);
    void rotateFlight(float headingDegrees, float pitchDegrees, float rollDegrees);
    void rotateOrbit(float headingDegrees, float pitchDegrees);
    void turnLevel(float headingDegrees, float pitchDegrees, float lowest, float highest);
    void standBackFrom(const Vector3& target);
    void updateVelocity(const Vector3& direction, float elapsedTimeSec);
    void updatePositionExactly(const Vector3& direction, float elapsedTimeSec);

    CameraBehavior behavior = Flight;
    Integration integration = Integration::Exact;
    float accumulatedPitchDegrees = 0.0f;  // first person and orbit: degrees above the horizon
    float orbitDistance = 5.0f;
    float orbitNearest = 0.1f;
    float orbitFarthest = 1000.0f;
    float orbitLowestPitch = -90.0f;
    float orbitHighestPitch = 90.0f;
    Vector3 eye{0.0f, 0.0f, 0.0f};
    Vector3 xAxis{1.0f, 0.0f, 0.0f};
    Vector3 yAxis{0.0f, 1.0f, 0.0f};
    Vector3 zAxis{0.0f, 0.0f, 1.0f};
    // Measured along right, world up and forward, not along the world axes.
    Vector3 acceleration{8.0f, 8.0f, 8.0f};
    Vector3 currentVelocity{0.0f, 0.0f, 0.0f};
    Vector3 maxVelocity{2.0f, 2.0f, 2.0f};
    Quaternion orientation = Quaternion::identity();
    Matrix4 viewMatrix = Matrix4::identity();
    Matrix4 projMatrix = Matrix4::identity();
};

/// The state as text of seven lines, which stateFromText reads back to the same bits:
/// "vantorel-camera-state 1", then "behavior", "position", "orientation", "velocity", "pitch"
/// and "orbit-distance", each with its value(s) in the shortest form that reads back exactly.
VANTOREL_CAMERA_API std::string toText(const Camera::State& state);
/// Reads the text of toText. Lines may come in any order and end in "\r\n"; each must be there
/// once, with finite numbers, a known behaviour, a unit orientation, a pitch from -90 to 90 and
/// an orbit distance above 0. On anything else it
/// returns nothing and, if whyNot is given, puts there which line is wrong and why.
VANTOREL_CAMERA_API std::optional<Camera::State> stateFromText(std::string_view text,
                                                               std::string* whyNot = nullptr);

}  // namespace vantorel
