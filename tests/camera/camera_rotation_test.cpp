// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera.h"
#include "camera_checks.h"

namespace {

// Checks how Camera::rotate turns the axes under its two behaviors. Positive heading turns right,
// positive pitch looks down and positive roll banks right. First person turns about the world's
// vertical, drops the roll and limits the pitch, while flight turns about the camera's own axes
// without a limit. The tests build their own cameras, so none depends on another, and many finish
// with expectConsistent to show that quaternion, axes and view matrix still agree.
const float SIN_30 = 0.5f;
const float COS_30 = std::sqrt(3.0f) / 2.0f;

}  // namespace

TEST(CameraRotate, TurnsRightLooksDownAndBanksRight) {
    struct Case {
        const char* name;
        CameraBehavior behavior;
        float heading, pitch, roll;
        Vector3 xAxis, zAxis;
    };
    // A heading of 90 degrees swings forward from +z to +x and right from +x to -z. A pitch of 30
    // lowers forward to y = -0.5, and a roll of 30 lowers the right axis to y = -0.5.
    const Case cases[] = {
        {"heading, first person", FirstPerson, 90, 0, 0, {0, 0, -1}, {1, 0, 0}},
        {"heading, flight", Flight, 90, 0, 0, {0, 0, -1}, {1, 0, 0}},
        {"pitch, first person", FirstPerson, 0, 30, 0, {1, 0, 0}, {0, -SIN_30, COS_30}},
        {"pitch, flight", Flight, 0, 30, 0, {1, 0, 0}, {0, -SIN_30, COS_30}},
        {"roll, flight", Flight, 0, 0, 30, {COS_30, -SIN_30, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera cam = startUpCamera();
        cam.setBehavior(c.behavior);
        cam.rotate(c.heading, c.pitch, c.roll);
        expectVectorNear(cam.getXAxis(), c.xAxis, NEAR);
        expectVectorNear(cam.getZAxis(), c.zAxis, NEAR);
        expectConsistent(cam);
    }
}

TEST(CameraRotate, FirstPersonCountsPitchAboveTheHorizon) {
    Camera cam = startUpCamera();
    cam.rotate(0.0f, 30.0f, 0.0f);
    // The recorded pitch has the opposite sign to the argument: 30 degrees down is stored as -30.
    EXPECT_EQ(cam.getAccumulatedPitchDegrees(), -30.0f);
}

// Pitches in the order given; the limit lets through only what is left up to 90 degrees.
TEST(CameraRotate, FirstPersonHoldsPitchWithinNinetyDegrees) {
    struct Case {
        const char* name;
        float pitches[2];
        float accumulated;
    };
    // In the first case 80 degrees are used up, so only 10 of the next 15 are applied. In the
    // last, the surplus 30 of the 120 is discarded and not remembered, so coming down by 30 gives
    // 60 and not 90.
    const Case cases[] = {
        {"80 up then 15 up stops at straight up", {-80, -15}, 90},
        {"at the top a further 20 up does nothing", {-90, -20}, 90},
        {"200 down stops at straight down", {200, 0}, -90},
        {"at the bottom a further 5 down does nothing", {90, 5}, -90},
        {"back down from the top at once", {-120, 30}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera cam = startUpCamera();
        for (float pitch : c.pitches) {
            cam.rotate(0.0f, pitch, 0.0f);
        }
        EXPECT_EQ(cam.getAccumulatedPitchDegrees(), c.accumulated);
        // With no heading, forward lies in the y-z plane at the recorded angle, which ties the
        // counter to the actual orientation.
        const float radians = c.accumulated * DEGREES_TO_RADIANS;
        expectVectorNear(cam.getZAxis(), {0, std::sin(radians), std::cos(radians)}, NEAR);
        expectVectorNear(cam.getXAxis(), {1, 0, 0}, NEAR);
        expectConsistent(cam);
    }
}

TEST(CameraRotate, FirstPersonAtTheLimitSkipsThePitchEntirely) {
    Camera cam = startUpCamera();
    cam.rotate(0.0f, -90.0f, 0.0f);
    const Quaternion top = cam.getOrientation();
    cam.rotate(0.0f, -25.0f, 0.0f);
    // After a pure pitch only x and w of the quaternion are non-zero, so these two would reveal
    // any part of the 25 degrees being applied.
    EXPECT_NEAR(cam.getOrientation().x, top.x, NEAR);
    EXPECT_NEAR(cam.getOrientation().w, top.w, NEAR);
    EXPECT_EQ(cam.getAccumulatedPitchDegrees(), 90.0f);
}

TEST(CameraRotate, FirstPersonHeadingKeepsTheHorizonLevel) {
    Camera cam = startUpCamera();
    cam.rotate(0.0f, -30.0f, 0.0f);
    cam.rotate(90.0f, 0.0f, 0.0f);
    EXPECT_NEAR(cam.getXAxis().y, 0.0f, NEAR);
    // Turning about the world's vertical keeps forward's height of 0.5 and swings its level part,
    // 0.866, from +z to +x. Turning about the tilted up axis would have pulled the right axis off
    // the level.
    expectVectorNear(cam.getZAxis(), {COS_30, SIN_30, 0}, NEAR);
    EXPECT_EQ(cam.getAccumulatedPitchDegrees(), 30.0f);
    expectConsistent(cam);
}

TEST(CameraRotate, FirstPersonStaysLevelThroughAnyMixOfTurns) {
    Camera cam = startUpCamera();
    for (int i = 0; i < 200; ++i) {
        const float heading = 17.0f * std::sin(0.37f * static_cast<float>(i));
        const float pitch = 23.0f * std::cos(0.51f * static_cast<float>(i));
        // The roll of 11 degrees is passed on every turn and must never tip the right axis.
        cam.rotate(heading, pitch, 11.0f);
        EXPECT_NEAR(cam.getXAxis().y, 0.0f, 1e-5f);
        EXPECT_LE(std::abs(cam.getAccumulatedPitchDegrees()), 90.0f);
        // Forward is a unit vector, so its height is the sine of the pitch. The tolerance is wider
        // than NEAR because rounding builds up over the turns.
        EXPECT_NEAR(cam.getZAxis().y,
                    std::sin(cam.getAccumulatedPitchDegrees() * DEGREES_TO_RADIANS), 1e-5f);
    }
    expectConsistent(cam);
}

TEST(CameraRotate, FirstPersonIgnoresTheRoll) {
    Camera rolled = startUpCamera();
    Camera plain = startUpCamera();
    rolled.rotate(20.0f, 10.0f, 45.0f);
    plain.rotate(20.0f, 10.0f, 0.0f);
    expectSameState(rolled, plain);
}

TEST(CameraRotate, FlightPitchesAboutTheBankedRightAxis) {
    Camera cam = flightCamera();
    cam.rotate(0.0f, 0.0f, 30.0f);
    cam.rotate(0.0f, 30.0f, 0.0f);
    // The right axis stays banked; the view drops toward the camera's own down, (-0.5, -0.866, 0).
    expectVectorNear(cam.getXAxis(), {COS_30, -SIN_30, 0}, NEAR);
    // Forward is cos 30 times +z plus sin 30 times the camera's down: 0.5 * (-0.5, -0.866) gives x
    // = -0.25 and y = -0.433, with z = 0.866.
    expectVectorNear(cam.getZAxis(), {-SIN_30 * SIN_30, -SIN_30 * COS_30, COS_30}, NEAR);
    expectConsistent(cam);
}

TEST(CameraRotate, FlightPitchHasNoLimit) {
    for (float step : {-10.0f, 10.0f}) {
        SCOPED_TRACE(step);
        // Negative steps look up, so nine steps of -10 degrees end at +y and nine of +10 at -y.
        const float vertical = step < 0 ? 1.0f : -1.0f;
        Camera cam = flightCamera();
        for (int i = 0; i < 9; ++i) {
            cam.rotate(0.0f, step, 0.0f);
        }
        expectVectorNear(cam.getZAxis(), {0, vertical, 0}, 1e-5f);

        cam.rotate(0.0f, step, 0.0f);
        // The tenth step makes 100 degrees, and cos 100 is about -0.174, just beyond the bound.
        EXPECT_LT(cam.getZAxis().z, -0.17f);  // past the vertical: looking backward
        EXPECT_NEAR(cam.getZAxis().y, vertical * std::cos(10.0f * DEGREES_TO_RADIANS), 1e-5f);
        expectConsistent(cam);
    }
}

TEST(CameraRotate, FlightYawTurnsAboutTheCameraUpAxis) {
    Camera cam = flightCamera();
    cam.rotate(0.0f, -90.0f, 0.0f);  // looking straight up, camera up is world -z
    cam.rotate(90.0f, 0.0f, 0.0f);
    // Forward swings onto the old right axis, +x, while up stays put. A turn about the world's
    // vertical would have left forward pointing straight up.
    expectVectorNear(cam.getZAxis(), {1, 0, 0}, 1e-5f);
    expectVectorNear(cam.getYAxis(), {0, 0, -1}, 1e-5f);
    expectConsistent(cam);
}
