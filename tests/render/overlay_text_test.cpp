// SPDX-License-Identifier: Zlib
#include "render/overlay_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "camera/camera.h"
#include "demo/camera_driving.h"
#include "gfx/device.h"
#include "gfx/scene_resources.h"
#include "input/gamepad.h"
#include "input/mouse.h"
#include "platform/directinput.h"
#include "platform/scripted/script.h"
#include "timing/frame_timer.h"

// Checks the text laid over the picture: the key help, the statistics, and the call that draws
// them. composeOverlayText builds its text from global state (the camera, the mouse and gamepad
// singletons, the display settings) and from the key labels the script reports, so each test
// changes some of that state and compares the result. The whole texts kept here are compared
// exactly, so a changed word or line break in the program has to be repeated in them.
static const std::string HELP =
    "First Person behavior\n"
    "  Press W and S to move forwards and backwards\n"
    "  Press A and D to strafe left and right\n"
    "  Press E and Q to move up and down\n"
    "  Move mouse to free look\n"
    "\n"
    "Flight behavior\n"
    "  Press W and S to move forwards and backwards\n"
    "  Press A and D to yaw left and right\n"
    "  Press E and Q to move up and down\n"
    "  Move mouse up and down to change pitch\n"
    "  Move mouse left and right to change roll\n"
    "\n"
    "Press M to enable/disable mouse smoothing\n"
    "Press T to enable/disable the floor color map texture\n"
    "Press + and - to change camera rotation speed\n"
    "Press , and . to change mouse sensitivity\n"
    "Press SPACE to toggle between first person and flight behaviors\n"
    "Press ALT and ENTER to toggle full screen\n"
    "Press ESC to exit\n"
    "\n"
    "Press H to hide help";

// The values are those left by the fixture's SetUp and by the program's own defaults; help is
// hidden at the start, so this is the text shown first.
static const std::string STATISTICS_AT_START =
    "FPS: 0\n"
    "Multisample anti-aliasing: 4x\n"
    "Anisotropic filtering: 16x\n"
    "\n"
    "Camera\n"
    "  Position: x:0.00 y:1.00 z:0.00\n"
    "  Velocity: x:0.00 y:0.00 z:0.00\n"
    "  Behavior: First Person\n"
    "  Rotation speed: 0.30\n"
    "\n"
    "Mouse\n"
    "  Smoothing: enabled\n"
    "  Sensitivity: 0.20\n"
    "\n"
    "Press H to display help";

// Supplies the display settings that the statistics print and puts the camera in its starting
// place, without creating a device.
class OverlayTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clientWidth = 800;
        clientHeight = 600;
        msaaSamples = 4;
        maxAnisotropy = 16;
        setupCamera();
    }
};

TEST_F(OverlayTextTest, HelpIsTheWholeKeyHelp) {
    helpVisible = true;
    // A moved camera would show in the statistics; the exact match proves that help replaces them
    // rather than joining them.
    camera.setPosition({1.234f, 1.0f, 0.0f});
    EXPECT_EQ(composeOverlayText(), HELP);
}

// With a controller connected its controls follow the keys' help, which stays as it was; when
// it is pulled out they go again.
TEST_F(OverlayTextTest, AConnectedControllerAddsItsControlsAfterTheKeys) {
    helpVisible = true;
    script().gamepads[0] = XINPUT_GAMEPAD{};
    // The connection is noticed only when the gamepad is updated, so both plugging in and pulling
    // out need this call before the text is composed.
    Gamepad::instance().update();
    // Cuts off the closing line, because the controller's section goes between the keys' help and
    // that line.
    const std::string keysHelp = HELP.substr(0, HELP.find("\n\nPress H to hide help"));
    EXPECT_EQ(composeOverlayText(),
              keysHelp +
                  "\n\nGame controller\n"
                  "  Move left stick to move forwards, backwards and sideways\n"
                  "  Move right stick to look around\n"
                  "  Press left and right shoulder buttons to move down and up\n"
                  "  Press A to toggle between first person and flight behaviors\n"
                  "  Press B to enable/disable the floor color map texture\n"
                  "  Press X to enable/disable mouse smoothing\n"
                  "  Press Y to display or hide help\n"
                  "\n"
                  "Press H to hide help");

    script().gamepads[0].reset();
    Gamepad::instance().update();
    EXPECT_EQ(composeOverlayText(), HELP);
}

// The labels the help's keys carry on a layout, by their scan codes.
static const std::map<BYTE, std::string> US_LABELS = {
    {DIK_W, "W"},     {DIK_S, "S"},     {DIK_A, "A"},      {DIK_D, "D"}, {DIK_E, "E"},
    {DIK_Q, "Q"},     {DIK_M, "M"},     {DIK_T, "T"},      {DIK_H, "H"}, {DIK_EQUALS, "="},
    {DIK_MINUS, "-"}, {DIK_COMMA, ","}, {DIK_PERIOD, "."},
};
// The codes stand for places on the keyboard and the strings for what is printed there: the key at
// DIK_W reads Z, and the one at DIK_Q reads A.
static const std::map<BYTE, std::string> FRENCH_LABELS = {
    {DIK_W, "Z"},     {DIK_S, "S"},     {DIK_A, "Q"},      {DIK_D, "D"}, {DIK_E, "E"},
    {DIK_Q, "A"},     {DIK_M, ","},     {DIK_T, "T"},      {DIK_H, "H"}, {DIK_EQUALS, "="},
    {DIK_MINUS, ")"}, {DIK_COMMA, ";"}, {DIK_PERIOD, ":"},
};

// The key at DIK_EQUALS is labelled "=", yet the help must go on calling it "+".
TEST_F(OverlayTextTest, OnAUsLayoutTheHelpNamesTheKeysAsAlways) {
    script().keyLabels = US_LABELS;
    helpVisible = true;
    EXPECT_EQ(composeOverlayText(), HELP);
}

TEST_F(OverlayTextTest, OnAnotherLayoutTheHelpNamesTheKeysThatAct) {
    script().keyLabels = FRENCH_LABELS;
    helpVisible = true;
    const std::string text = composeOverlayText();
    // The same key can appear in several lines, so both the strafe and the yaw line must change
    // from A to Q. The plus stays, while the minus beside it becomes a closing bracket.
    for (const char* line : {
             "  Press Z and S to move forwards and backwards\n",
             "  Press Q and D to strafe left and right\n",
             "  Press E and A to move up and down\n",
             "  Press Q and D to yaw left and right\n",
             "Press , to enable/disable mouse smoothing\n",
             "Press + and ) to change camera rotation speed\n",
             "Press ; and : to change mouse sensitivity\n",
             "\n\nPress H to hide help",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " not in\n" << text;
    }
    helpVisible = false;
    // The closing line of the statistics names the help key by its label too, not by a fixed H.
    script().keyLabels[DIK_H] = "J";
    EXPECT_TRUE(composeOverlayText().ends_with("\n\nPress J to display help"));
}

TEST_F(OverlayTextTest, LabelsTheFontCannotDrawFallBackToTheUsNames) {
    script().keyLabels = US_LABELS;
    // Three kinds of unusable label: a character outside ASCII (two bytes in UTF-8), an empty one,
    // and a name longer than one character. Each falls back on its own, and the other keys keep
    // their labels.
    script().keyLabels[DIK_MINUS] = "\xc3\x9f";  // a German layout's sharp s
    script().keyLabels[DIK_M] = "";
    script().keyLabels[DIK_T] = "Right Alt";
    helpVisible = true;
    EXPECT_EQ(composeOverlayText(), HELP);
}

TEST_F(OverlayTextTest, StatisticsAtStartUp) {
    EXPECT_EQ(composeOverlayText(), STATISTICS_AT_START);
}

TEST_F(OverlayTextTest, StatisticsShowTwoDecimalsWithTheSignAndWholeNumbersPlain) {
    framesPerSecond = 1234;
    // Rounding to two decimals: -0.004 becomes -0.00 and keeps its sign, 3.999 becomes 4.00, and
    // 0.006 below becomes 0.01.
    camera.setPosition({-0.004f, 3.999f, 7.5f});
    camera.setCurrentVelocity({-2.0f, 0.006f, 1.0f});
    camera.setBehavior(Flight);
    camera.setRotationSpeed(1.25f);
    const std::string text = composeOverlayText();
    EXPECT_NE(text.find("FPS: 1234\n"), std::string::npos);
    EXPECT_NE(text.find("  Position: x:-0.00 y:4.00 z:7.50\n"), std::string::npos);
    EXPECT_NE(text.find("  Velocity: x:-2.00 y:0.01 z:1.00\n"), std::string::npos);
    EXPECT_NE(text.find("  Behavior: Flight\n"), std::string::npos);
    EXPECT_NE(text.find("  Rotation speed: 1.25\n"), std::string::npos);
}

TEST_F(OverlayTextTest, StatisticsShowTheMouseSettingsAsChanged) {
    Mouse::instance().setSmoothingEnabled(false);
    Mouse::instance().setWeightModifier(0.7f);
    EXPECT_NE(composeOverlayText().find("Mouse\n  Smoothing: disabled\n  Sensitivity: 0.70\n"),
              std::string::npos);
}

TEST_F(OverlayTextTest, BehaviourOutsideTheTwoShowsUnknown) {
    // The cast makes a value that is neither First Person nor Flight, to reach the text for
    // anything else.
    camera.setBehavior(static_cast<CameraBehavior>(2));
    EXPECT_NE(composeOverlayText().find("  Behavior: Unknown\n"), std::string::npos);
}

TEST_F(OverlayTextTest, DrawsInYellowJustInsideTheClientAreasTopLeftCorner) {
    script().windowExists = true;
    // With windowExists set, the script has a window to hand out, so none needs to be created.
    windowHandle = GetForegroundWindow();
    script().clientRect = {0, 0, 800, 600};
    ASSERT_EQ(
        D3DXCreateFontA(nullptr, -16, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        ANTIALIASED_QUALITY, DEFAULT_PITCH, "Arial", &font),
        S_OK);
    // Forgets the creation of the font, so that the log holds only what drawText does.
    script().calls.clear();

    drawText();
    // The statistics name one key, so one label is looked up: H has scan code 0x23, passed in the
    // bits from 16 upwards. The text's rectangle is the client area with its left edge moved to 4
    // and its top to 2. The colour is alpha, red and green at full with no blue, which is opaque
    // yellow.
    const std::vector<std::string> expected = {
        "GetKeyNameTextA(0x230000)", "GetClientRect(window)",
        "font.DrawTextA(null, -1, {4, 2, 800, 600}, 0x40, 0xffffff00)"};
    EXPECT_EQ(script().calls, expected);
    EXPECT_EQ(script().lastText, STATISTICS_AT_START);
}
