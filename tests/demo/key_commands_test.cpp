// SPDX-License-Identifier: Zlib
#include "demo/key_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/program_fixture.h"
#include "camera/camera.h"
#include "demo/camera_driving.h"
#include "input/gamepad.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/scripted/script.h"
#include "render/overlay_text.h"
#include "render/scene_drawing.h"

using ::testing::SizeIs;

namespace {

// One frame's keyboard update and key commands with exactly these keys down.
void frameWith(const std::vector<BYTE>& keysDown) {
    // Clears the keys of the frame before, so a key that is not listed is released and an empty
    // list is a frame with all keys up.
    script().keys = {};
    for (BYTE key : keysDown) {
        pressKey(key);
    }
    // Has to run before processKeys, which acts on keys that have just gone down and so needs this
    // frame's state set against the last one.
    Keyboard::instance().update();
    processKeys();
}

// Escape only posts a close message, so its effect is read from the script's record of calls, one
// entry for each request.
std::vector<std::string> closeRequests() {
    return script().callsStartingWith("PostMessageA(window, WM_CLOSE, 0, 0)");
}

// The started program, with the keyboard created and all keys up.
class KeyCommands : public StartedProgram {
  protected:
    void SetUp() override {
        StartedProgram::SetUp();
        frameWith({});
        // Drops the calls made during start-up, so that later searches of the record find only
        // what the test caused.
        script().calls.clear();
    }
};

}  // namespace

TEST_F(KeyCommands, EachCommandFiresOnceInTheFrameItsKeyGoesDown) {
    struct Command {
        const char* name;
        BYTE key;
        // Reads what the command changes as a float, so that counts, flags and speeds can all go
        // through the same comparison.
        std::function<float()> state;
    };
    Mouse& mouse = Mouse::instance();
    const std::vector<Command> commands = {
        {"Escape", DIK_ESCAPE, [] { return static_cast<float>(closeRequests().size()); }},
        {"H", DIK_H, [] { return static_cast<float>(helpVisible); }},
        {"T", DIK_T, [] { return static_cast<float>(colorMapDisabled); }},
        {"=", DIK_EQUALS, [] { return camera.getRotationSpeed(); }},
        {"keypad +", DIK_ADD, [] { return camera.getRotationSpeed(); }},
        {"-", DIK_MINUS, [] { return camera.getRotationSpeed(); }},
        {"keypad -", DIK_SUBTRACT, [] { return camera.getRotationSpeed(); }},
        {"period", DIK_PERIOD, [&] { return mouse.weightModifier(); }},
        {"comma", DIK_COMMA, [&] { return mouse.weightModifier(); }},
        {"M", DIK_M, [&] { return static_cast<float>(mouse.smoothingEnabled()); }},
        {"Space", DIK_SPACE, [] { return static_cast<float>(camera.getBehavior()); }},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        // Read anew for each command because all of them act on one running program: the keypad
        // plus starts from the speed that the equals key left.
        const float before = command.state();

        frameWith({command.key});
        const float afterPress = command.state();
        // Two more frames with the key held must leave the value alone; a command that repeated
        // while held would step or toggle it again.
        frameWith({command.key});
        frameWith({command.key});

        EXPECT_NE(afterPress, before);
        EXPECT_EQ(command.state(), afterPress);
        frameWith({});
    }
}

TEST_F(KeyCommands, EqualsAndKeypadPlusInOneFrameStepTheRotationSpeedOnce) {
    frameWith({DIK_EQUALS, DIK_ADD});

    // One step gives 0.31; a step for each key would give 0.32.
    EXPECT_EQ(camera.getRotationSpeed(), 0.3f + 0.01f);
}

TEST_F(KeyCommands, PlusAndMinusInOneFrameRaiseAndThenLower) {
    camera.setRotationSpeed(1.0f);

    frameWith({DIK_ADD, DIK_MINUS});

    // Raised first, the speed is held at 1.0 and then lowered; the other order would end at 1.
    EXPECT_EQ(camera.getRotationSpeed(), 1.0f - 0.01f);
}

TEST_F(KeyCommands, TheRotationSpeedStaysAboveZeroAndEndsAtExactlyOne) {
    // From 0.3 in steps of 0.01, 29 presses reach 0.01 and the other 11 push against the lower
    // end. Without it the speed would fall to about -0.1.
    for (int press = 0; press < 40; ++press) {
        frameWith({DIK_MINUS});
        frameWith({});
        ASSERT_GT(camera.getRotationSpeed(), 0.0f) << press;
    }
    EXPECT_EQ(camera.getRotationSpeed(), 0.01f);

    // 99 presses lead from 0.01 to 1, and the other 21 test the upper end. Added steps pick up
    // rounding errors, so exact equality needs the speed to be held at the limit itself.
    for (int press = 0; press < 120; ++press) {
        frameWith({DIK_EQUALS});
        frameWith({});
        ASSERT_LE(camera.getRotationSpeed(), 1.0f) << press;
    }
    EXPECT_EQ(camera.getRotationSpeed(), 1.0f);
}

TEST_F(KeyCommands, TheSensitivityEndsAtExactlyOneAndExactlyZero) {
    Mouse& mouse = Mouse::instance();
    std::vector<float> raised;
    for (int press = 0; press < 9; ++press) {
        frameWith({DIK_PERIOD});
        frameWith({});
        raised.push_back(mouse.weightModifier());
    }
    // Steps of 0.1 from 0.2 give 0.9 at the seventh press and 1 at the eighth; the ninth must
    // change nothing.
    EXPECT_LT(raised[6], 1.0f);
    EXPECT_EQ(raised[7], 1.0f);
    EXPECT_EQ(raised[8], 1.0f);

    // Two steps above zero, so that the third press meets the lower end.
    mouse.setWeightModifier(0.2f);
    std::vector<float> lowered;
    for (int press = 0; press < 3; ++press) {
        frameWith({DIK_COMMA});
        frameWith({});
        lowered.push_back(mouse.weightModifier());
    }
    EXPECT_EQ(lowered, (std::vector<float>{0.2f - 0.1f, 0.0f, 0.0f}));
}

TEST_F(KeyCommands, AltEnterTogglesFullScreenOnlyWhenEnterGoesDownWithAltHeld) {
    struct Case {
        const char* name;
        // Keys down in the frame before and in the frame under test. The pair tells Enter going
        // down from Enter being held.
        std::vector<BYTE> before;
        std::vector<BYTE> now;
        bool toggles;
    };
    const std::vector<Case> cases = {
        {"left Alt held", {DIK_LMENU}, {DIK_LMENU, DIK_RETURN}, true},
        {"right Alt held", {DIK_RMENU}, {DIK_RMENU, DIK_RETURN}, true},
        {"Alt pressed in the same frame", {}, {DIK_LMENU, DIK_RETURN}, true},
        {"Enter without Alt", {}, {DIK_RETURN}, false},
        {"Alt pressed while Enter is held", {DIK_RETURN}, {DIK_RETURN, DIK_LMENU}, false},
        {"keypad Enter", {DIK_LMENU}, {DIK_LMENU, DIK_NUMPADENTER}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lets go of the last case's keys; Enter still down from there would not count as going
        // down again.
        frameWith({});
        // The mode carries over from case to case, so a toggle shows as a change from this value,
        // not as a fixed one.
        const bool wasFullScreen = fullScreen;

        frameWith(c.before);
        frameWith(c.now);

        EXPECT_EQ(fullScreen != wasFullScreen, c.toggles);
    }
}

TEST_F(KeyCommands, EscapeWithHInOneFrameDoesBoth) {
    frameWith({DIK_ESCAPE, DIK_H});

    // The close request does not cut the frame's commands short: help is switched as well.
    EXPECT_THAT(closeRequests(), SizeIs(1));
    EXPECT_TRUE(helpVisible);
}

TEST_F(KeyCommands, SpaceTwiceLandsTheCameraInFirstPersonAtTheStartHeight) {
    frameWith({DIK_SPACE});
    EXPECT_EQ(camera.getBehavior(), Flight);
    EXPECT_TRUE(flightModeEnabled);
    camera.setPosition({2.0f, 3.5f, -1.0f});
    // Space has to be seen up once, or the second press would count as the first one held.
    frameWith({});

    frameWith({DIK_SPACE});

    EXPECT_EQ(camera.getBehavior(), FirstPerson);
    EXPECT_FALSE(flightModeEnabled);
    EXPECT_EQ(camera.getPosition().x, 2.0f);
    EXPECT_EQ(camera.getPosition().y, 1.0f);
    EXPECT_EQ(camera.getPosition().z, -1.0f);
}

// A controller's A, B, X and Y fire the commands of Space, T, M and H, once a press; the key
// and its button together in one frame fire once.
TEST_F(KeyCommands, ControllerButtonsFireTheCommandsOfTheirKeys) {
    struct Command {
        const char* name;
        WORD button;
        BYTE key;
        std::function<float()> state;
    };
    Mouse& mouse = Mouse::instance();
    const std::vector<Command> commands = {
        {"A", XINPUT_GAMEPAD_A, DIK_SPACE, [] { return static_cast<float>(camera.getBehavior()); }},
        {"B", XINPUT_GAMEPAD_B, DIK_T, [] { return static_cast<float>(colorMapDisabled); }},
        {"X", XINPUT_GAMEPAD_X, DIK_M,
         [&] { return static_cast<float>(mouse.smoothingEnabled()); }},
        {"Y", XINPUT_GAMEPAD_Y, DIK_H, [] { return static_cast<float>(helpVisible); }},
    };
    // Runs one frame with a controller. Its update comes before frameWith, whose last step runs
    // the commands, so the button and the keys are seen in the same frame. Passing 0 releases the
    // buttons but leaves the controller connected.
    const auto frameWithButton = [](WORD buttons, const std::vector<BYTE>& keys = {}) {
        script().gamepads[0] = XINPUT_GAMEPAD{buttons, 0, 0, 0, 0, 0, 0};
        Gamepad::instance().update();
        frameWith(keys);
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        const float before = command.state();
        frameWithButton(command.button);
        const float afterPress = command.state();
        frameWithButton(command.button);
        EXPECT_NE(afterPress, before);
        EXPECT_EQ(command.state(), afterPress);

        frameWithButton(0);
        frameWithButton(command.button, {command.key});
        // Each of these commands switches between two states, so firing once brings back the
        // first. Firing for the button and again for the key would leave the state at afterPress.
        EXPECT_EQ(command.state(), before);
        frameWithButton(0);
    }
}
