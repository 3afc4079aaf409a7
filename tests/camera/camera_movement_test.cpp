// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera.h"
#include "camera_checks.h"

namespace {

// Per frame, with acceleration 8 and t = 1/60: the velocity step, the distance covered in the
// second frame from rest, and at full speed.
constexpr float VELOCITY_STEP = 2.0f / 15.0f;
// The velocity's part of a frame's distance; the acceleration adds 1/900 toward plus
// whichever way the camera moves, so backward covers 29/900 a frame where forward covers 31/900.
constexpr float SECOND_FRAME_VELOCITY_DISTANCE = 2.0f / 900.0f;
constexpr float FULL_SPEED_VELOCITY_DISTANCE = 1.0f / 30.0f;
constexpr float ACCELERATION_DISTANCE = 1.0f / 900.0f;

Vector3 along(int axis, float value) {
    Vector3 v;
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
    return v;
}

float component(const Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

Vector3 runFrames(Camera& cam, const Vector3& direction, int frames) {
    for (int i = 0; i < frames; ++i) {
        cam.updatePosition(direction, FRAME_TIME);
    }
    return cam.getPosition();
}

struct Push {
    const char* name;
    int axis;  // right, up, forward
    float sign;
};

// From the start-up placement the movement directions are the world's x, y and z.
constexpr Push PUSHES[] = {
    {"forward", 2, 1}, {"backward", 2, -1}, {"right", 0, 1},
    {"left", 0, -1},   {"up", 1, 1},        {"down", 1, -1},
};

}  // namespace

TEST(CameraMovement, AcceleratesFromRestToTheLimitInEveryDirection) {
    for (const Push& push : PUSHES) {
        SCOPED_TRACE(push.name);
        Camera cam = startUpCamera();
        const Vector3 direction = along(push.axis, push.sign);
        const Vector3 start = cam.getPosition();

        // A camera at rest does not move in the frame the push begins.
        cam.updatePosition(direction, FRAME_TIME);
        expectVectorEq(cam.getPosition(), start);
        expectVectorNear(cam.getCurrentVelocity(), along(push.axis, push.sign * VELOCITY_STEP),
                         NEAR);

        cam.updatePosition(direction, FRAME_TIME);
        expectVectorNear(
            cam.getPosition() - start,
            along(push.axis, push.sign * SECOND_FRAME_VELOCITY_DISTANCE + ACCELERATION_DISTANCE),
            1e-7f);
        EXPECT_NEAR(component(cam.getCurrentVelocity(), push.axis), push.sign * 2 * VELOCITY_STEP,
                    NEAR);

        runFrames(cam, direction, 12);
        EXPECT_LT(std::abs(component(cam.getCurrentVelocity(), push.axis)), 2.0f);
        cam.updatePosition(direction, FRAME_TIME);  // frame 15
        EXPECT_EQ(component(cam.getCurrentVelocity(), push.axis), push.sign * 2.0f);

        const Vector3 before = cam.getPosition();
        cam.updatePosition(direction, FRAME_TIME);
        EXPECT_EQ(component(cam.getCurrentVelocity(), push.axis), push.sign * 2.0f);
        EXPECT_NEAR(component(cam.getPosition() - before, push.axis),
                    push.sign * FULL_SPEED_VELOCITY_DISTANCE + ACCELERATION_DISTANCE, 1e-6f);
        expectConsistent(cam);
    }
}

TEST(CameraMovement, BrakesToExactlyZeroWithoutOvershoot) {
    for (float speed : {2.0f, -2.0f}) {
        SCOPED_TRACE(speed);
        Camera cam = startUpCamera();
        cam.setCurrentVelocity({0, 0, speed});
        const float sign = speed > 0 ? 1.0f : -1.0f;

        // Braking covers the velocity held over the frame plus the acceleration's 1/900.
        const float startZ = cam.getPosition().z;
        cam.updatePosition({0, 0, 0}, FRAME_TIME);
        EXPECT_NEAR(cam.getPosition().z - startZ, speed * FRAME_TIME + ACCELERATION_DISTANCE,
                    1e-7f);

        for (int frame = 2; frame <= 15; ++frame) {
            cam.updatePosition({0, 0, 0}, FRAME_TIME);
            const float v = cam.getCurrentVelocity().z;
            EXPECT_GT(sign * v, 0.0f) << "frame " << frame;
            EXPECT_NEAR(v, sign * (2.0f - static_cast<float>(frame) * VELOCITY_STEP), 1e-5f);
        }
        cam.updatePosition({0, 0, 0}, FRAME_TIME);
        EXPECT_EQ(cam.getCurrentVelocity().z, 0.0f);

        const Vector3 rest = cam.getPosition();
        runFrames(cam, {0, 0, 0}, 5);
        expectVectorEq(cam.getCurrentVelocity(), {0, 0, 0});
        expectVectorEq(cam.getPosition(), rest);
    }
}

TEST(CameraMovement, AtRestWithoutPushStaysPut) {
    Camera cam = startUpCamera();
    const Camera before = cam;
    runFrames(cam, {0, 0, 0}, 10);
    expectVectorEq(cam.getCurrentVelocity(), {0, 0, 0});
    expectSameState(cam, before);
}

// An axis nobody pushes whose speed is below 1e-6 counts as at rest and does not move; a
// pushed axis moves by the acceleration's part however slow it is.
TEST(CameraMovement, NeglectsATinyVelocityOnAnAxisNobodyPushes) {
    struct Case {
        const char* name;
        float verticalVelocity, verticalPush;
        bool moves;
        float velocityAfter;
    };
    const Case cases[] = {
        {"1e-7, not pushed", 1e-7f, 0, false, 0},
        {"-9e-7, not pushed", -9e-7f, 0, false, 0},
        {"exactly 1e-6, not pushed", 1e-6f, 0, true, 0},
        {"1e-7, pushed up", 1e-7f, 1, true, 1e-7f + VELOCITY_STEP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera cam = startUpCamera();
        cam.setPosition({0, 0, 0});
        cam.setCurrentVelocity({0, c.verticalVelocity, 2});
        cam.updatePosition({0, c.verticalPush, 1}, FRAME_TIME);
        EXPECT_EQ(cam.getPosition().y != 0.0f, c.moves);
        EXPECT_GT(cam.getPosition().z, 0.03f);
        EXPECT_NEAR(cam.getCurrentVelocity().y, c.velocityAfter, NEAR);
    }
}

TEST(CameraMovement, FirstPersonWalksOnTheLevelWhateverThePitch) {
    Camera level = startUpCamera();
    level.rotate(90.0f, 0.0f, 0.0f);
    const Vector3 levelEnd = runFrames(level, {0, 0, 1}, 20);

    for (float pitch : {-30.0f, 90.0f, -90.0f}) {
        SCOPED_TRACE(pitch);
        Camera cam = startUpCamera();
        cam.rotate(90.0f, pitch, 0.0f);
        const Vector3 end = runFrames(cam, {0, 0, 1}, 20);
        EXPECT_EQ(end.y, 1.0f);
        expectVectorNear(end, levelEnd, NEAR);
        EXPECT_GT(end.x, 0.4f);  // turned right, so forward is +x
    }
}

TEST(CameraMovement, FlightForwardFollowsTheViewingDirection) {
    Camera cam = flightCamera();
    cam.rotate(0.0f, -45.0f, 0.0f);
    cam.rotate(0.0f, 0.0f, 20.0f);
    const Vector3 start = cam.getPosition();
    const Vector3 end = runFrames(cam, {0, 0, 1}, 20);
    const Vector3 travelled = end - start;
    expectVectorNear(cross(travelled, cam.getZAxis()), {0, 0, 0}, NEAR);
    const float distance = dot(travelled, cam.getZAxis());
    EXPECT_GT(distance, 0.4f);
    EXPECT_NEAR(travelled.y, distance * std::sqrt(0.5f), NEAR);  // climbs at 45 degrees
}

TEST(CameraMovement, FlightUpFollowsTheWorldWhateverTheRoll) {
    for (float roll : {0.0f, 30.0f, 90.0f, 180.0f}) {
        SCOPED_TRACE(roll);
        Camera cam = flightCamera();
        cam.rotate(15.0f, -45.0f, roll);
        const Vector3 start = cam.getPosition();
        const Vector3 end = runFrames(cam, {0, 1, 0}, 10);
        EXPECT_EQ(end.x, start.x);
        EXPECT_EQ(end.z, start.z);
        EXPECT_GT(end.y, start.y + 0.1f);
        expectConsistent(cam);
    }
}

TEST(CameraMovement, MoveDisplacesAlongRightWorldUpAndForward) {
    Camera cam = flightCamera();
    cam.rotate(90.0f, 0.0f, 0.0f);  // right is -z, forward +x
    cam.move(1.0f, 2.0f, 3.0f);
    expectVectorNear(cam.getPosition(), {3.0f, 3.0f, -1.0f}, NEAR);
    expectConsistent(cam);
}
