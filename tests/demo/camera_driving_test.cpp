// SPDX-License-Identifier: Zlib
#include "demo/camera_driving.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "app/app.h"
#include "camera/camera.h"
#include "input/gamepad.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "math/vector_checks.h"
#include "options/options.h"
#include "platform/scripted/script.h"

// Drives the global camera through scripted devices and checks where it ends up. A test sets keys,
// mouse motion or a controller state in the script, runs frames of a chosen length, and compares
// the camera's axes, position and velocity with values worked out from the rotation speed, the
// acceleration and the limits. Some tests skip the camera update and call
// movementDirectionFromKeys straight after a keyboard update, to see the push and the stopped axis
// alone. The camera, the script and the options are shared globals, so setup has to come before
// the first frame.
static constexpr float NEAR = 1e-5f;
static constexpr float SIXTEENTH = 1.0f / 16.0f;  // keeps every velocity step exact

static float sinDegrees(float degrees) {
    return std::sin(degrees * DEGREES_TO_RADIANS);
}
static float cosDegrees(float degrees) {
    return std::cos(degrees * DEGREES_TO_RADIANS);
}

// Sets up the camera afresh for each test. The client size is assigned before setupCamera runs, so
// that the projection can be checked against an aspect ratio of 800 / 600.
class CameraDrivingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        script().windowExists = true;
        clientWidth = 800;
        clientHeight = 600;
        setupCamera();
        // Raw motion, so that a frame's mouse motion is exactly what it turns by.
        Mouse::instance().setSmoothingEnabled(false);
    }

    // One frame as the frame update runs it: the devices first, then the driving.
    void frame(float seconds, LONG mouseX = 0, LONG mouseY = 0) {
        // Queued before the devices are updated, so that the mouse update of this same frame has
        // it to read. A frame without motion queues a state too, with zeros.
        script().mouseStates.push_back({mouseX, mouseY, 0, {}});
        Keyboard::instance().update();
        Mouse::instance().update();
        Gamepad::instance().update();
        updateCamera(seconds);
    }
    // These frames carry no mouse motion, so only held keys and sticks act in them.
    void frames(int count, float seconds) {
        for (int i = 0; i < count; ++i) {
            frame(seconds);
        }
    }
};

TEST_F(CameraDrivingTest, SetupStandsAtTheStartInFirstPersonWithItsLimits) {
    expectVectorNear(camera.getPosition(), {0.0f, 1.0f, 0.0f}, NEAR);
    expectVectorNear(camera.getZAxis(), {0.0f, 0.0f, 1.0f}, NEAR);
    EXPECT_EQ(camera.getBehavior(), FirstPerson);
    EXPECT_FALSE(flightModeEnabled);
    EXPECT_FLOAT_EQ(camera.getRotationSpeed(), 0.3f);
    EXPECT_FLOAT_EQ(camera.getProjectionMatrix()(1, 1), 4.0f / 3.0f);
    // m22 is m11 times the aspect ratio: 4/3 * 4/3 = 16/9.
    EXPECT_FLOAT_EQ(camera.getProjectionMatrix()(2, 2), 16.0f / 9.0f);
    expectVectorNear(cameraBoundsMin, {-8.0f, 1.0f, -8.0f}, 0.0f);
    expectVectorNear(cameraBoundsMax, {8.0f, 4.0f, 8.0f}, 0.0f);
}

TEST_F(CameraDrivingTest, FirstPersonMouseTurnsByMotionTimesRotationSpeed) {
    // 10 counts at a rotation speed of 0.3 turn the camera by 3 degrees.
    frame(SIXTEENTH, 10, 0);
    expectVectorNear(camera.getZAxis(), {sinDegrees(3.0f), 0.0f, cosDegrees(3.0f)}, NEAR);

    // Toward the user looks down.
    frame(SIXTEENTH, 0, 10);
    EXPECT_NEAR(camera.getZAxis().y, -sinDegrees(3.0f), NEAR);
    // The right axis stays level after a turn and a pitch together: first person does not roll.
    EXPECT_NEAR(camera.getXAxis().y, 0.0f, NEAR);
}

TEST_F(CameraDrivingTest, ForwardFromRestMovesFromTheSecondFrameUpToTheLimit) {
    pressKey(DIK_W);
    frame(SIXTEENTH);
    EXPECT_EQ(camera.getPosition().z, 0.0f);
    // One frame adds 8 * 1/16 = 0.5. The position has not changed yet; the first frame only builds
    // up speed.
    EXPECT_EQ(camera.getCurrentVelocity().z, 0.5f);

    frame(SIXTEENTH);
    EXPECT_GT(camera.getPosition().z, 0.0f);
    // With these two, four frames have passed: 4 * 0.5 = 2, the limit. The next four would bring
    // the velocity to 4 if it were not held there.
    frames(2, SIXTEENTH);
    EXPECT_EQ(camera.getCurrentVelocity().z, 2.0f);  // a quarter of a second
    frames(4, SIXTEENTH);
    EXPECT_EQ(camera.getCurrentVelocity().z, 2.0f);
    EXPECT_EQ(camera.getPosition().y, 1.0f);
}

TEST_F(CameraDrivingTest, BackwardPressedWhileForwardIsHeldStopsAtOnce) {
    pressKey(DIK_W);
    frames(8, SIXTEENTH);
    ASSERT_EQ(camera.getCurrentVelocity().z, 2.0f);

    pressKey(DIK_S);
    const float z = camera.getPosition().z;
    // The new press of S clears the forward velocity, and with W still down the two pushes cancel.
    // A push left over would show as 1.5 after three frames, and any motion at all would break the
    // exact comparison of z.
    frames(3, SIXTEENTH);
    EXPECT_EQ(camera.getCurrentVelocity().z, 0.0f);
    EXPECT_EQ(camera.getPosition().z, z);
}

TEST_F(CameraDrivingTest, WallHoldsThePositionAndLeavesTheVelocity) {
    // The wall is 0.1 away, so the camera meets it early in these 1.25 seconds and spends the rest
    // pushing against it.
    camera.setPosition({7.9f, 1.0f, 0.0f});
    pressKey(DIK_D);
    frames(20, SIXTEENTH);
    EXPECT_EQ(camera.getPosition().x, 8.0f);
    EXPECT_EQ(camera.getCurrentVelocity().x, 2.0f);
}

TEST_F(CameraDrivingTest, RisingAndSinkingStayBetweenOneAndFour) {
    pressKey(DIK_E);
    // 20 frames of an eighth of a second are 2.5 seconds, enough to cover the 3 units between the
    // limits and then press against the upper one.
    frames(20, 0.125f);
    EXPECT_EQ(camera.getPosition().y, 4.0f);

    // E has to go up first, or it would push against Page Down.
    releaseKey(DIK_E);
    pressKey(DIK_NEXT);
    frames(20, 0.125f);
    EXPECT_EQ(camera.getPosition().y, 1.0f);
}

TEST_F(CameraDrivingTest, LeavingFlightLevelsTheCameraAtTheStartHeight) {
    const Vector3 zBefore = camera.getZAxis();
    setFlightMode(true);
    EXPECT_EQ(camera.getBehavior(), Flight);
    expectVectorNear(camera.getPosition(), {0.0f, 1.0f, 0.0f}, NEAR);
    // Entering flight changes the behaviour but neither the position nor the view.
    expectVectorNear(camera.getZAxis(), zBefore, NEAR);

    frame(SIXTEENTH, 100, -50);  // banks 30 degrees and pitches
    camera.setPosition({2.0f, 3.5f, -1.0f});
    const Vector3 viewingDirection = camera.getZAxis();
    // Makes sure that there is a bank to remove; without one, the level right axis checked below
    // would prove nothing.
    ASSERT_GT(std::fabs(camera.getXAxis().y), 0.1f);

    setFlightMode(false);
    EXPECT_EQ(camera.getBehavior(), FirstPerson);
    EXPECT_NEAR(camera.getXAxis().y, 0.0f, NEAR);
    // Only the roll and the height are given up. The viewing direction, pitch included, and the x
    // and z of the position are kept.
    expectVectorNear(camera.getZAxis(), viewingDirection, NEAR);
    expectVectorNear(camera.getPosition(), {2.0f, 1.0f, -1.0f}, NEAR);
}

TEST_F(CameraDrivingTest, SidewaysKeysYawInFlightWithoutStrafing) {
    setFlightMode(true);
    pressKey(DIK_D);
    // Half a second turns the camera by 50 degrees, which is 100 degrees a second.
    frames(4, 0.125f);
    expectVectorNear(camera.getZAxis(), {sinDegrees(50.0f), 0.0f, cosDegrees(50.0f)}, NEAR);
    expectVectorNear(camera.getPosition(), {0.0f, 1.0f, 0.0f}, NEAR);
    EXPECT_EQ(camera.getCurrentVelocity().x, 0.0f);
}

TEST_F(CameraDrivingTest, MouseTowardTheUserRaisesTheNoseInFlight) {
    setFlightMode(true);
    frame(SIXTEENTH, 0, 10);
    // The same 10 counts that lower the view by 3 degrees in first person raise it by 3 degrees
    // here.
    expectVectorNear(camera.getZAxis(), {0.0f, sinDegrees(3.0f), cosDegrees(3.0f)}, NEAR);
    expectVectorNear(camera.getXAxis(), {1.0f, 0.0f, 0.0f}, NEAR);
}

TEST_F(CameraDrivingTest, InvertedMousePitchesTheOtherWayInBothBehaviours) {
    // Set after setupCamera, so the option has to be read while driving, not only at setup.
    programOptions.invertMouse = true;
    frame(SIXTEENTH, 0, 10);
    EXPECT_NEAR(camera.getZAxis().y, sinDegrees(3.0f), NEAR) << "first person looks up";

    // Flight lowers the nose by as much, which levels the view again.
    setFlightMode(true);
    frame(SIXTEENTH, 0, 10);
    expectVectorNear(camera.getZAxis(), {0.0f, 0.0f, 1.0f}, NEAR);
    // Sideways motion is not inverted.
    frame(SIXTEENTH, 10, 0);
    expectVectorNear(camera.getXAxis(), {cosDegrees(3.0f), -sinDegrees(3.0f), 0.0f}, NEAR);
}

TEST_F(CameraDrivingTest, SidewaysMouseRollsInFlightWithoutYawing) {
    setFlightMode(true);
    frame(SIXTEENTH, 10, 0);
    expectVectorNear(camera.getZAxis(), {0.0f, 0.0f, 1.0f}, NEAR);
    // The right axis dips by 3 degrees while the viewing direction stays put, so the turn is about
    // the camera's own z axis.
    expectVectorNear(camera.getXAxis(), {cosDegrees(3.0f), -sinDegrees(3.0f), 0.0f}, NEAR);
}

TEST_F(CameraDrivingTest, NewlyPressedMovementStopsOnlyItsOwnAxis) {
    pressKey(DIK_W);
    frames(8, SIXTEENTH);
    pressKey(DIK_D);
    // No camera update follows, so nothing accelerates and a changed velocity can only come from
    // movementDirectionFromKeys.
    Keyboard::instance().update();
    Vector3 direction;
    movementDirectionFromKeys(direction);
    expectVectorNear(direction, {1.0f, 0.0f, 1.0f}, 0.0f);
    expectVectorNear(camera.getCurrentVelocity(), {0.0f, 0.0f, 2.0f}, 0.0f);

    // Both keys of a movement count once.
    pressKey(DIK_UP);
    Keyboard::instance().update();
    movementDirectionFromKeys(direction);
    expectVectorNear(direction, {1.0f, 0.0f, 1.0f}, 0.0f);
}

// Every reset is built from the velocity read at the start of the frame: the right row's
// reset writes the forward velocity back, so only the sideways motion is cancelled.
TEST_F(CameraDrivingTest, ForwardAndRightFirstPressedTogetherCancelOnlyTheSidewaysVelocity) {
    // No component is zero, so a cancelled one stands out.
    camera.setCurrentVelocity({1.5f, 0.25f, -1.5f});
    pressKey(DIK_W);
    pressKey(DIK_D);
    Keyboard::instance().update();
    Vector3 direction;
    movementDirectionFromKeys(direction);
    expectVectorNear(direction, {1.0f, 0.0f, 1.0f}, 0.0f);
    expectVectorNear(camera.getCurrentVelocity(), {0.0f, 0.25f, -1.5f}, 0.0f);
}

struct MovementKey {
    const char* name;
    BYTE key;
    Vector3 step;  // the row's step; its axis is the one a new press stops
};

void PrintTo(const MovementKey& movement, std::ostream* out) {
    *out << movement.name;
}

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class MovementKeyTest : public CameraDrivingTest,
                        public ::testing::WithParamInterface<MovementKey> {
  protected:
    // Each call is one keyboard frame. Calling it again with the key still down therefore gives a
    // held frame, not a new press.
    Vector3 pushedDirection() {
        Keyboard::instance().update();
        Vector3 direction;
        movementDirectionFromKeys(direction);
        return direction;
    }
};

// Only the first frame of each press stops the camera on the key's axis.
TEST_P(MovementKeyTest, PushesItsAxisAndStopsItOnlyWhenFirstPressed) {
    const MovementKey& movement = GetParam();
    const Vector3 moving = {1.5f, 0.25f, -1.5f};
    // Zero on the axis of the step, unchanged elsewhere: for W, with step (0, 0, 1), this is (1.5,
    // 0.25, 0).
    const Vector3 stopped = {movement.step.x != 0.0f ? 0.0f : moving.x,
                             movement.step.y != 0.0f ? 0.0f : moving.y,
                             movement.step.z != 0.0f ? 0.0f : moving.z};

    camera.setCurrentVelocity(moving);
    pressKey(movement.key);
    expectVectorNear(pushedDirection(), movement.step, 0.0f);
    expectVectorNear(camera.getCurrentVelocity(), stopped, 0.0f);

    // Puts back the velocity that the first press stopped, so that a second stop in the held frame
    // would be seen.
    camera.setCurrentVelocity(moving);
    expectVectorNear(pushedDirection(), movement.step, 0.0f);
    expectVectorNear(camera.getCurrentVelocity(), moving, 0.0f);

    releaseKey(movement.key);
    expectVectorNear(pushedDirection(), {}, 0.0f);
    expectVectorNear(camera.getCurrentVelocity(), moving, 0.0f);

    // The frame above saw the key up, so this counts as a first press again.
    pressKey(movement.key);
    expectVectorNear(pushedDirection(), movement.step, 0.0f);
    expectVectorNear(camera.getCurrentVelocity(), stopped, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(EachKey, MovementKeyTest,
                         ::testing::Values(MovementKey{"W", DIK_W, {0.0f, 0.0f, 1.0f}},
                                           MovementKey{"Up", DIK_UP, {0.0f, 0.0f, 1.0f}},
                                           MovementKey{"S", DIK_S, {0.0f, 0.0f, -1.0f}},
                                           MovementKey{"Down", DIK_DOWN, {0.0f, 0.0f, -1.0f}},
                                           MovementKey{"D", DIK_D, {1.0f, 0.0f, 0.0f}},
                                           MovementKey{"Right", DIK_RIGHT, {1.0f, 0.0f, 0.0f}},
                                           MovementKey{"A", DIK_A, {-1.0f, 0.0f, 0.0f}},
                                           MovementKey{"Left", DIK_LEFT, {-1.0f, 0.0f, 0.0f}},
                                           MovementKey{"E", DIK_E, {0.0f, 1.0f, 0.0f}},
                                           MovementKey{"PageUp", DIK_PRIOR, {0.0f, 1.0f, 0.0f}},
                                           MovementKey{"Q", DIK_Q, {0.0f, -1.0f, 0.0f}},
                                           MovementKey{"PageDown", DIK_NEXT, {0.0f, -1.0f, 0.0f}}),
                         [](const ::testing::TestParamInfo<MovementKey>& param) {
                             // gtest accepts only unique names of letters, digits and underscores
                             // here, hence PageUp written as one word.
                             return param.param.name;
                         });

// The left stick past halfway and the shoulder buttons push the movements the keys push; a
// light push moves nothing.
TEST_F(CameraDrivingTest, LeftStickAndShouldersMoveAsTheMovementKeysDo) {
    struct Case {
        const char* push;
        XINPUT_GAMEPAD pad;
        Vector3 velocitySign;
    };
    // The fields after the buttons and the two triggers are left x, left y, right x and right y.
    // 16000 lies just under half of 32767, so the light push must not count.
    const Case cases[] = {
        {"stick forward", {0, 0, 0, 0, 32767, 0, 0}, {0, 0, 1}},
        {"stick back", {0, 0, 0, 0, -32768, 0, 0}, {0, 0, -1}},
        {"stick right", {0, 0, 0, 32767, 0, 0, 0}, {1, 0, 0}},
        {"stick left", {0, 0, 0, -32767, 0, 0, 0}, {-1, 0, 0}},
        {"right shoulder", {XINPUT_GAMEPAD_RIGHT_SHOULDER, 0, 0, 0, 0, 0, 0}, {0, 1, 0}},
        {"left shoulder", {XINPUT_GAMEPAD_LEFT_SHOULDER, 0, 0, 0, 0, 0, 0}, {0, -1, 0}},
        {"light push", {0, 0, 0, 0, 16000, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.push);
        // Starts each case from the same place and at rest, so that the expected velocity is the
        // work of that case alone.
        setupCamera();
        camera.setCurrentVelocity({});
        script().gamepads[0] = c.pad;
        // Three frames stop at 1.5, below the limit of 2, so the limit cannot hide a wrong
        // acceleration.
        frames(3, SIXTEENTH);
        const Vector3 v = camera.getCurrentVelocity();
        // Three sixteenths of a second at 8 units per second squared, as the keys give.
        EXPECT_EQ(v.x, c.velocitySign.x * 1.5f);
        EXPECT_EQ(v.y, c.velocitySign.y * 1.5f);
        EXPECT_EQ(v.z, c.velocitySign.z * 1.5f);
        // One frame without a controller lets the push end before the next case starts its own.
        script().gamepads[0].reset();
        frame(SIXTEENTH);
    }
}

// Pushed fully, the right stick turns as 400 counts of mouse motion a second, through the
// rotation speed and the inversion: a sixteenth of a second gives 25 counts, 7.5 degrees.
TEST_F(CameraDrivingTest, RightStickLooksAsSteadyMouseMotion) {
    script().gamepads[0] = XINPUT_GAMEPAD{0, 0, 0, 0, 0, 32767, 0};
    frame(SIXTEENTH);
    expectVectorNear(camera.getZAxis(), {sinDegrees(7.5f), 0.0f, cosDegrees(7.5f)}, NEAR);

    // Up on the stick looks up, as mouse motion away from the user does; inverted, it looks
    // down by as much, which levels the view again.
    setupCamera();
    script().gamepads[0] = XINPUT_GAMEPAD{0, 0, 0, 0, 0, 0, 32767};
    frame(SIXTEENTH);
    EXPECT_NEAR(camera.getZAxis().y, sinDegrees(7.5f), NEAR);
    programOptions.invertMouse = true;
    frame(SIXTEENTH);
    EXPECT_NEAR(camera.getZAxis().y, 0.0f, NEAR);
}
