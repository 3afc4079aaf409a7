// SPDX-License-Identifier: Zlib
#include "app/full_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/program_fixture.h"
#include "camera/camera.h"
#include "gfx/device.h"
#include "options/options.h"
#include "platform/scripted/script.h"

using ::testing::ElementsAre;

namespace {

// Switches the program between window and full screen on a scripted platform, which logs calls as
// text and holds the window's state and the last presentation parameters. The tests compare that
// log, a snapshot of the window and the camera's projection with what a switch, a failed reset, a
// deactivation or a resize should give. The log keeps growing, so tests that check one step clear
// it just before that step. What must be in place at start-up, such as options and multisample
// support, is set before the program starts.
struct WindowState {
    DWORD style, exStyle;
    RECT outer;
    bool topmost;
};

// Returns a copy, so a snapshot taken before a switch still holds the old state when compared
// after it.
WindowState windowState() {
    const Script& s = script();
    return {s.style, s.exStyle, s.windowRect, s.topmost};
}

// RECT has no equality operator, so its sides are compared one by one. The checks do not end the
// test, so one run reports every field that differs.
void expectSameWindow(const WindowState& actual, const WindowState& expected) {
    EXPECT_EQ(actual.style, expected.style);
    EXPECT_EQ(actual.exStyle, expected.exStyle);
    EXPECT_EQ(actual.outer.left, expected.outer.left);
    EXPECT_EQ(actual.outer.top, expected.outer.top);
    EXPECT_EQ(actual.outer.right, expected.outer.right);
    EXPECT_EQ(actual.outer.bottom, expected.outer.bottom);
    EXPECT_EQ(actual.topmost, expected.topmost);
}

// Builds the same projection in a fresh camera and compares the elements exactly, without a
// tolerance. That needs the aspect worked out as a float division of the same width and height.
// Matrix indices count from 1.
void expectProjectionFor(float aspect) {
    Camera expected;
    expected.perspective(90.0f, aspect, 0.1f, 100.0f);
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 4; ++col) {
            EXPECT_EQ(camera.getProjectionMatrix()(row, col),
                      expected.getProjectionMatrix()(row, col))
                << "m" << row << col;
        }
    }
}

// The window calls of a switch, without the default handling of the size messages.
std::vector<std::string> windowCalls() {
    std::vector<std::string> calls;
    for (const std::string& call : script().calls) {
        // The prefixes take in both the style calls and the position calls: "SetWindow" matches
        // SetWindowLongA and SetWindowPos alike.
        if (call.starts_with("GetWindow") || call.starts_with("SetWindow") ||
            call.starts_with("GetSystemMetrics") || call.starts_with("device.Reset")) {
            calls.push_back(call);
        }
    }
    return calls;
}

class FullScreen : public StartedProgram {
  protected:
    void SetUp() override {
        // Set before the base SetUp so that start-up already finds it. Direct3D numbers quality
        // levels from 0, so 2 levels make 1 the highest, the quality the tests expect.
        script().multisampleQualities = {{{D3DFMT_X8R8G8B8, 4}, 2}, {{D3DFMT_D24S8, 4}, 2}};
        StartedProgram::SetUp();
    }
};

}  // namespace

TEST_F(FullScreen, CoversTheScreenWithATopmostPopupAndAScreenSizedBackBuffer) {
    toggleFullScreen();

    EXPECT_TRUE(fullScreen);
    // The order matters: the old styles and rectangle are read before anything overwrites them,
    // and the device is reset last, once the window covers the screen. Index -20 is the extended
    // style and -16 the style.
    EXPECT_THAT(
        windowCalls(),
        ElementsAre("GetWindowLongA(window, -20)", "GetWindowLongA(window, -16)",
                    "GetWindowRect(window)", "SetWindowLongA(window, -20, 0x0)",
                    "SetWindowLongA(window, -16, 0x80000000)",
                    "SetWindowPos(window, topmost, 0, 0, 0, 0, 0x63)", "GetSystemMetrics(0)",
                    "GetSystemMetrics(1)", "SetWindowPos(window, topmost, 0, 0, 1920, 1080, 0x40)",
                    "device.Reset(1920, 1080, 0)"));
    expectSameWindow(windowState(), {WS_POPUP, 0, {0, 0, 1920, 1080}, true});
    const D3DPRESENT_PARAMETERS& reset = script().presentParams;
    EXPECT_EQ(reset.Windowed, FALSE);
    EXPECT_EQ(reset.BackBufferWidth, 1920u);
    EXPECT_EQ(reset.BackBufferHeight, 1080u);
    EXPECT_EQ(reset.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    // Zero leaves the refresh rate to Direct3D's default.
    EXPECT_EQ(reset.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(reset.MultiSampleType, D3DMULTISAMPLE_TYPE(4));
    EXPECT_EQ(reset.MultiSampleQuality, 1u);
    expectProjectionFor(1920.0f / 1080.0f);
}

TEST_F(FullScreen, LeavingRestoresTheStylesThenTheFrameThenThePlace) {
    toggleFullScreen();
    // Drops the calls of entering, so the list below holds those of leaving alone.
    script().calls.clear();

    toggleFullScreen();

    // Nothing is read here: the styles and rectangle come from what entering saved. The window's
    // 966 by 569 includes its frame, while the back buffer takes the 960 by 540 inside it.
    EXPECT_THAT(
        windowCalls(),
        ElementsAre("SetWindowLongA(window, -20, 0x300)", "SetWindowLongA(window, -16, 0x6ca0000)",
                    "SetWindowPos(window, notopmost, 0, 0, 0, 0, 0x63)",
                    "SetWindowPos(window, notopmost, 477, 244, 966, 569, 0x40)",
                    "device.Reset(960, 540, 1)"));
}

TEST_F(FullScreen, TwoSwitchesGiveTheWindowBackAsItWas) {
    // Moved after start-up: the saved state is taken anew at each switch.
    SetWindowPos(windowHandle, nullptr, 100, 50, 0, 0, SWP_NOSIZE);
    // The second pass starts from 300, 200, where the end of the first moved the window. A state
    // saved only at the first switch would put it back at 100, 50 and fail.
    for (int roundTrip = 0; roundTrip < 2; ++roundTrip) {
        SCOPED_TRACE(roundTrip);
        const WindowState windowed = windowState();
        script().calls.clear();

        toggleFullScreen();
        toggleFullScreen();

        EXPECT_FALSE(fullScreen);
        expectSameWindow(windowState(), windowed);
        EXPECT_EQ(clientWidth, 960);
        EXPECT_EQ(clientHeight, 540);
        const D3DPRESENT_PARAMETERS& reset = script().presentParams;
        EXPECT_EQ(reset.Windowed, TRUE);
        EXPECT_EQ(reset.BackBufferWidth, 960u);
        EXPECT_EQ(reset.BackBufferHeight, 540u);
        EXPECT_EQ(reset.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
        EXPECT_EQ(reset.MultiSampleType, D3DMULTISAMPLE_TYPE(4));
        EXPECT_EQ(reset.MultiSampleQuality, 1u);
        expectProjectionFor(960.0f / 540.0f);
        const RECT outer = windowed.outer;
        EXPECT_EQ(windowCalls().back(), "device.Reset(960, 540, 1)");
        // The place varies with each pass, but the size is fixed, because the moves use
        // SWP_NOSIZE.
        EXPECT_TRUE(script().called("SetWindowPos(window, notopmost, " +
                                    std::to_string(outer.left) + ", " + std::to_string(outer.top) +
                                    ", 966, 569, 0x40)"));
        SetWindowPos(windowHandle, nullptr, 300, 200, 0, 0, SWP_NOSIZE);
    }
}

TEST_F(FullScreen, AFailedResetKeepsTheNewWindowAndProjection) {
    // Makes the reset fail, which must not undo the window's new styles and place.
    script().fail("device.Reset");

    toggleFullScreen();

    EXPECT_TRUE(fullScreen);
    expectSameWindow(windowState(), {WS_POPUP, 0, {0, 0, 1920, 1080}, true});
    EXPECT_EQ(presentParams.Windowed, FALSE);
    EXPECT_EQ(presentParams.BackBufferWidth, 1920u);
    expectProjectionFor(1920.0f / 1080.0f);
    // The font may take up its device resources again only after a reset that succeeded.
    EXPECT_FALSE(script().called("font.OnResetDevice()"));
}

TEST_F(FullScreen, DeactivatingInFullScreenMinimisesTheWindow) {
    toggleFullScreen();
    // Set by hand, so that the false checked below can only come from the message.
    windowActive = true;
    script().calls.clear();

    windowProc(windowHandle, WM_ACTIVATE, WA_INACTIVE, 0);

    EXPECT_FALSE(windowActive);
    EXPECT_TRUE(script().called("ShowWindow(window, 6)"));
}

// Does not use the fixture, whose SetUp would start the program before the option is set.
TEST(StartInFullScreen, SwitchesOnceTheWindowIsShownAndRunsFramesThere) {
    programOptions.fullScreen = true;

    EXPECT_EQ(runFrames(2), 0);

    const int shown = script().indexOf("UpdateWindow(window)");
    const int popup = script().indexOf("SetWindowLongA(window, -16, 0x80000000)");
    // With shown at least 0, the next check also proves that the popup call was found, and the one
    // after it that a frame was presented later.
    ASSERT_GE(shown, 0);
    EXPECT_GT(popup, shown);
    EXPECT_LT(popup, script().indexOf("device.Present(null, null, null, null)"));
    // Two frames ran but one reset is logged, so the switch is not repeated for each frame.
    EXPECT_EQ(countCalls("device.Reset(1920, 1080, 0)"), 1);
    expectProjectionFor(1920.0f / 1080.0f);
}

// --vsync: the device is made, and reset both ways, to wait for the retrace.
TEST(VerticalSync, AskedForEveryPresentationWaitsForTheRetraceInTheWindowAndInFullScreen) {
    // Must precede startProgram, since the device's first presentation parameters are checked too.
    programOptions.verticalSync = true;
    ASSERT_TRUE(startProgram(scriptedInstance(), SW_SHOWDEFAULT));
    EXPECT_TRUE(enableVerticalSync);
    EXPECT_EQ(script().presentParams.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    // The first toggle enters full screen and the second leaves it, so both resets are checked.
    for (const bool toFullScreen : {true, false}) {
        toggleFullScreen();
        EXPECT_EQ(fullScreen, toFullScreen);
        EXPECT_EQ(script().presentParams.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    }
}

// A window its host resizes (the page's element in a browser) is told WM_SIZE, then
// WM_EXITSIZEMOVE once the resize is over.
TEST_F(FullScreen, AResizedWindowGetsABackBufferAndProjectionOfItsNewSize) {
    const auto resize = [](int width, int height) {
        // WM_SIZE carries the width in the low 16 bits and the height in the high 16: 800 by 600
        // is 600 * 65536 + 800 = 39322400.
        windowProc(windowHandle, WM_SIZE, 0, static_cast<LPARAM>((height << 16) | width));
        windowProc(windowHandle, WM_EXITSIZEMOVE, 0, 0);
    };
    script().calls.clear();

    resize(800, 600);

    // The two messages together cause a single reset, and no call moves or restyles the window.
    EXPECT_THAT(windowCalls(), ElementsAre("device.Reset(800, 600, 1)"));
    EXPECT_EQ(script().presentParams.MultiSampleType, D3DMULTISAMPLE_TYPE(4));
    expectProjectionFor(800.0f / 600.0f);

    // The rows run in order on the same program. The first relies on the 800 by 600 back buffer
    // made above, and full screen comes last because nothing switches back from it.
    const struct {
        const char* name;
        bool inFullScreen;
        int width, height;
    } unchanged[] = {
        {"the size the back buffer has", false, 800, 600},
        {"an empty client area, as when minimised", false, 0, 0},
        {"full screen, which keeps the screen's size", true, 1000, 700},
    };
    for (const auto& entry : unchanged) {
        if (entry.inFullScreen) {
            toggleFullScreen();
        }
        // Cleared after the toggle, whose own window calls and reset would otherwise count against
        // the resize.
        script().calls.clear();
        resize(entry.width, entry.height);
        EXPECT_THAT(windowCalls(), ElementsAre()) << entry.name;
    }
}
