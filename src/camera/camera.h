// SPDX-License-Identifier: Zlib
#pragma once

// The program's camera: the package's camera under the program's own rules and names, and the
// one instance every part of the program turns, moves and reads. It starts without
// acceleration or velocity limit and moves one step per frame by the velocity it had on entry,
// builds its projection from the horizontal angle magnified by the aspect, and keeps the
// degrees of turn per unit of mouse motion for the driving code and the overlay.

#include <cstdint>

#include "math/math.h"
#include "vantorel/camera.h"

using vantorel::WORLD_X_AXIS;
using vantorel::WORLD_Y_AXIS;

// The program's two behaviours, with the package's values; it never orbits.
enum CameraBehavior : std::int32_t {
    FirstPerson = vantorel::FirstPerson,
    Flight = vantorel::Flight
};

class Camera : public vantorel::Camera {
  public:
    constexpr Camera() {
        setAcceleration({});
        setMaxVelocity({});
        setIntegration(vantorel::Integration::FrameStep);
    }

    // fovx in degrees; aspect is the client area's width over its height.
    void perspective(float fovx, float aspect, float znear, float zfar) {
        setPerspectiveFovXZoomedByAspect(fovx, aspect, znear, zfar);
    }

    CameraBehavior getBehavior() const {
        return static_cast<CameraBehavior>(vantorel::Camera::getBehavior());
    }
    void setBehavior(CameraBehavior newBehavior) {
        vantorel::Camera::setBehavior(static_cast<vantorel::CameraBehavior>(newBehavior));
    }

    float getRotationSpeed() const { return rotationSpeed; }
    void setRotationSpeed(float degreesPerUnit) { rotationSpeed = degreesPerUnit; }

  private:
    float rotationSpeed = 0.3f;  // degrees per unit of mouse motion
};

// Constant-initialised before main runs; never torn down.
inline constinit Camera camera;
