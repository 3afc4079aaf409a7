// SPDX-License-Identifier: Zlib
// The orbit behaviour: circling a target at a distance, zoom, pitch limits, following.
#include <gtest/gtest.h>

#include <cmath>

#include "camera_checks.h"

namespace {

constexpr Vector3 TARGET{2, 1, 3};

// Orbiting TARGET from 5 units straight behind it, level.
vantorel::Camera orbiting() {
    vantorel::Camera cam;
    cam.setBehavior(vantorel::Orbit);
    cam.lookAt(TARGET - Vector3{0, 0, 5}, TARGET);
    return cam;
}

// Degrees of the eye above the target, seen from the target.
float elevationOfEye(const vantorel::Camera& cam) {
    const Vector3 out = cam.getPosition() - cam.getOrbitTarget();
    return std::asin(out.y / vantorel::length(out)) * RADIANS_TO_DEGREES;
}

}  // namespace

TEST(CameraOrbit, TurnsAroundTheTargetAtItsDistance) {
    const struct {
        const char* what;
        float heading, pitch;
        Vector3 eye;  // relative to the target
        float accumulatedPitch;
    } cases[] = {
        // Turning the view right takes the camera round to the target's left.
        {"heading right", 90, 0, {-5, 0, 0}, 0},
        {"heading left", -90, 0, {5, 0, 0}, 0},
        {"looking down lifts the camera", 0, 30, {0, 2.5f, -4.3301272f}, -30},
        {"looking up lowers it", 0, -30, {0, -2.5f, -4.3301272f}, 30},
        {"past straight down stops on top", 0, 120, {0, 5, 0}, -90},
        {"round and up", 180, 45, {0, 3.5355339f, 3.5355339f}, -45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vantorel::Camera cam = orbiting();
        cam.rotate(c.heading, c.pitch, 25.0f);  // the roll is ignored
        expectVectorNear(cam.getPosition() - TARGET, c.eye, 4e-5f);
        expectVectorNear(cam.getOrbitTarget(), TARGET, 4e-5f);
        EXPECT_NEAR(cam.getOrbitDistance(), 5.0f, NEAR);
        EXPECT_NEAR(cam.getAccumulatedPitchDegrees(), c.accumulatedPitch, 1e-4f);
        EXPECT_NEAR(cam.getXAxis().y, 0.0f, NEAR);
        expectConsistent(cam);
    }
}

TEST(CameraOrbit, KeepsThePitchWithinItsLimits) {
    vantorel::Camera cam = orbiting();
    cam.setOrbitPitchLimits(-60.0f, -10.0f);
    // Entering the limits from level pulls the view down to the nearer one.
    EXPECT_NEAR(cam.getAccumulatedPitchDegrees(), -10.0f, 1e-4f);
    EXPECT_NEAR(elevationOfEye(cam), 10.0f, 1e-3f);
    cam.rotate(0, 200, 0);
    EXPECT_NEAR(elevationOfEye(cam), 60.0f, 1e-3f);
    cam.rotate(0, -500, 0);
    EXPECT_NEAR(elevationOfEye(cam), 10.0f, 1e-3f);
    expectVectorNear(cam.getOrbitTarget(), TARGET, 4e-5f);
}

TEST(CameraOrbit, ZoomsWithinTheDistanceLimitsAndKeepsTheTarget) {
    const struct {
        float factor, distance;
    } cases[] = {{0.5f, 2.5f}, {2.0f, 10.0f}, {0.01f, 1.0f}, {100.0f, 20.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        vantorel::Camera cam = orbiting();
        cam.rotate(30, 20, 0);
        cam.setOrbitDistanceLimits(1.0f, 20.0f);
        const Vector3 view = cam.getZAxis();
        cam.zoom(c.factor);
        EXPECT_NEAR(cam.getOrbitDistance(), c.distance, 1e-5f);
        EXPECT_NEAR(vantorel::length(cam.getPosition() - TARGET), c.distance, 4e-5f);
        expectVectorNear(cam.getOrbitTarget(), TARGET, 4e-5f);
        expectVectorEq(cam.getZAxis(), view);
    }
    vantorel::Camera cam = orbiting();
    cam.setOrbitDistanceLimits(6.0f, 8.0f);
    EXPECT_NEAR(cam.getOrbitDistance(), 6.0f, NEAR);
    cam.lookAt(TARGET - Vector3{0, 0, 12}, TARGET);
    EXPECT_NEAR(cam.getOrbitDistance(), 8.0f, NEAR);
    expectVectorNear(cam.getPosition(), TARGET - Vector3{0, 0, 8}, 4e-5f);
}

TEST(CameraOrbit, FollowsAMovingTargetAndPansWithMovement) {
    vantorel::Camera cam = orbiting();
    cam.rotate(40, 25, 0);
    const Vector3 offset = cam.getPosition() - cam.getOrbitTarget();
    const Vector3 moved{-4, 0.5f, 7};
    cam.setOrbitTarget(moved);
    expectVectorNear(cam.getOrbitTarget(), moved, 4e-5f);
    expectVectorNear(cam.getPosition() - moved, offset, 4e-5f);

    // Forward pans on the level plane and carries the target along.
    const float eyeHeight = cam.getPosition().y;
    cam.move(0, 0, 2);
    EXPECT_NEAR(cam.getPosition().y, eyeHeight, NEAR);
    EXPECT_NEAR(vantorel::length(cam.getOrbitTarget() - moved), 2.0f, 4e-5f);
    expectVectorNear(cam.getPosition() - cam.getOrbitTarget(), offset, 4e-5f);
}

TEST(CameraOrbit, EnteringFromFlightLevelsAndCirclesThePointAhead) {
    vantorel::Camera cam;
    cam.setPosition({0, 3, 0});
    cam.rotate(20, 15, 40);
    const Vector3 view = cam.getZAxis();
    const Vector3 ahead = cam.getPosition() + view * cam.getOrbitDistance();
    cam.setBehavior(vantorel::Orbit);
    EXPECT_NEAR(cam.getXAxis().y, 0.0f, NEAR);
    expectVectorNear(cam.getZAxis(), view, 4 * NEAR);
    expectVectorNear(cam.getOrbitTarget(), ahead, 4e-5f);
    // Back to flight changes nothing but the behaviour.
    const vantorel::Camera before = cam;
    cam.setBehavior(vantorel::Flight);
    expectSameState(cam, before);
}
