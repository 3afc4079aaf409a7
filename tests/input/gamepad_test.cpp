// SPDX-License-Identifier: Zlib
#include "input/gamepad.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/scripted/script.h"

using ::testing::ElementsAre;

namespace {

XINPUT_GAMEPAD pad(WORD buttons, SHORT leftX = 0, SHORT leftY = 0, SHORT rightX = 0,
                   SHORT rightY = 0) {
    return {buttons, 0, 0, leftX, leftY, rightX, rightY};
}

}  // namespace

TEST(Gamepad, WithoutAControllerEverySlotIsReadAndAllIsAtRest) {
    Gamepad& gamepad = Gamepad::instance();
    gamepad.update();
    EXPECT_FALSE(gamepad.connected());
    EXPECT_EQ(gamepad.leftX(), 0.0f);
    EXPECT_EQ(gamepad.rightY(), 0.0f);
    EXPECT_FALSE(gamepad.buttonDown(XINPUT_GAMEPAD_A));
    EXPECT_THAT(script().calls, ElementsAre("XInputGetState(0)", "XInputGetState(1)",
                                            "XInputGetState(2)", "XInputGetState(3)"));
}

TEST(Gamepad, TheFirstSlotWithAControllerIsTaken) {
    script().gamepads[2] = pad(XINPUT_GAMEPAD_B);
    script().gamepads[3] = pad(XINPUT_GAMEPAD_A);
    Gamepad& gamepad = Gamepad::instance();
    gamepad.update();
    EXPECT_TRUE(gamepad.connected());
    EXPECT_TRUE(gamepad.buttonDown(XINPUT_GAMEPAD_B));
    EXPECT_FALSE(gamepad.buttonDown(XINPUT_GAMEPAD_A));
    EXPECT_THAT(script().calls,
                ElementsAre("XInputGetState(0)", "XInputGetState(1)", "XInputGetState(2)"));
}

// A round dead zone, then the rest of the way to the rim scaled to 0 .. 1 in the direction
// pushed; y grows away from the user.
TEST(Gamepad, SticksReadZeroInTheirDeadZoneAndScaleBeyondIt) {
    struct Case {
        SHORT x, y;
        float leftX, leftY;
    };
    const float half = (7849.0f + (32767.0f - 7849.0f) / 2.0f);
    const Case cases[] = {
        {7849, 0, 0.0f, 0.0f},
        {-5500, 5500, 0.0f, 0.0f},
        {7000, 7000, 0.0582f, 0.0582f},  // within the zone on each axis, past it together
        {32767, 0, 1.0f, 0.0f},
        {0, -32768, 0.0f, -1.0f},
        {static_cast<SHORT>(half), 0, 0.5f, 0.0f},
        {23170, 23170, 0.70710677f, 0.70710677f},
    };
    Gamepad& gamepad = Gamepad::instance();
    for (const Case& c : cases) {
        script().gamepads[0] = pad(0, c.x, c.y, c.x, c.y);
        gamepad.update();
        EXPECT_NEAR(gamepad.leftX(), c.leftX, 1e-3f) << c.x << ", " << c.y;
        EXPECT_NEAR(gamepad.leftY(), c.leftY, 1e-3f) << c.x << ", " << c.y;
    }
    // The right stick's zone is wider.
    script().gamepads[0] = pad(0, 8000, 0, 8000, 0);
    gamepad.update();
    EXPECT_GT(gamepad.leftX(), 0.0f);
    EXPECT_EQ(gamepad.rightX(), 0.0f);
}

// A button counts as pressed in the first update it is down; a controller pulled out lets
// every button go, and one plugged in with a button held presses it.
TEST(Gamepad, ButtonsArePressedOnceAndLetGoWhenTheControllerGoes) {
    Gamepad& gamepad = Gamepad::instance();
    script().gamepads[1] = pad(XINPUT_GAMEPAD_A);
    gamepad.update();
    EXPECT_TRUE(gamepad.buttonPressed(XINPUT_GAMEPAD_A));
    gamepad.update();
    EXPECT_TRUE(gamepad.buttonDown(XINPUT_GAMEPAD_A));
    EXPECT_FALSE(gamepad.buttonPressed(XINPUT_GAMEPAD_A));

    script().gamepads[1].reset();
    gamepad.update();
    EXPECT_FALSE(gamepad.connected());
    EXPECT_FALSE(gamepad.buttonDown(XINPUT_GAMEPAD_A));

    script().gamepads[0] = pad(XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_Y, 32767);
    gamepad.update();
    EXPECT_TRUE(gamepad.buttonPressed(XINPUT_GAMEPAD_A));
    EXPECT_TRUE(gamepad.buttonPressed(XINPUT_GAMEPAD_Y));
    EXPECT_EQ(gamepad.leftX(), 1.0f);
}
