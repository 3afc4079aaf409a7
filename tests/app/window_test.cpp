// SPDX-License-Identifier: Zlib
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/program_fixture.h"
#include "camera/camera.h"
#include "input/keyboard.h"
#include "options/options.h"
#include "platform/scripted/script.h"

using ::testing::ElementsAre;

namespace {

// Runs createAppWindow and windowProc on a scripted platform, which records calls as text and
// holds the screen, window and message state the checks read. A test sets the script or the
// program's globals, creates a window or sends a message, then compares the globals and the
// recorded calls. Both outlive a single pass, so the looped tests set what they depend on and
// clear the call list before each step. The handle is a made-up value that the records show as
// "window".
const HWND theWindow = reinterpret_cast<HWND>(0x1000);

// Packs a size as WM_SIZE carries it, width in the low word and height in the high one: 800 by 600
// gives 600 * 65536 + 800 = 39322400. A width above 65535 would spill into the height.
LPARAM sizeParam(int width, int height) {
    return static_cast<LPARAM>((height << 16) | width);
}

}  // namespace

// Half the screen without a size asked for (--window or the settings file); the size asked
// for, within the screen, with one.
TEST(AppWindow, HasHalfTheScreenOrTheAskedForSizeAsClientAreaCentredOnIt) {
    // An asked size of 0 by 0 stands for no size asked for. left and top are the client area's
    // place on the screen, not the outer window's.
    struct Case {
        int screenWidth, screenHeight;
        int askedWidth, askedHeight;
        int left, top, width, height;
    };
    // Halves round down: 1366 by 768 gives 683 by 384, and the left edge is (1366 - 683) / 2 =
    // 341. An asked 1921 by 2000 is cut to the 1920 by 1080 screen, which leaves no margin.
    const std::vector<Case> cases = {
        {1920, 1080, 0, 0, 480, 270, 960, 540},     {1366, 768, 0, 0, 341, 192, 683, 384},
        {1920, 1080, 800, 600, 560, 240, 800, 600}, {1920, 1080, 1921, 2000, 0, 0, 1920, 1080},
        {1920, 1080, 1, 1, 959, 539, 1, 1},
    };
    WNDCLASSEXA windowClass = {};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = scriptedInstance();
    windowClass.lpszClassName = "D3D9WindowClass";
    RegisterClassExA(&windowClass);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + " screen, asked " +
                     std::to_string(c.askedWidth) + "x" + std::to_string(c.askedHeight));
        script().screenWidth = c.screenWidth;
        script().screenHeight = c.screenHeight;
        programOptions.windowWidth = c.askedWidth;
        programOptions.windowHeight = c.askedHeight;
        script().calls.clear();

        ASSERT_NE(createAppWindow(windowClass), nullptr);

        const RECT& frame = script().frame;
        // The outer window's corner plus the frame's left and top thickness gives the client
        // area's corner, so the centring is checked without the border and title bar.
        EXPECT_EQ(script().windowRect.left + frame.left, c.left);
        EXPECT_EQ(script().windowRect.top + frame.top, c.top);
        EXPECT_EQ(clientWidth, c.width);
        EXPECT_EQ(clientHeight, c.height);
        EXPECT_EQ(script().clientRect.right, c.width);
        EXPECT_EQ(script().clientRect.bottom, c.height);
        EXPECT_FALSE(script().windowVisible);
    }
}

TEST_F(StartedProgram, SizeMessagesChangeOnlyTheRecordedClientSize) {
    // A copy, not a reference, so that the comparison at the end sets the matrix from before the
    // messages against the one after them.
    const Matrix4 projection = camera.getProjectionMatrix();
    const std::vector<std::pair<LPARAM, std::pair<int, int>>> sizes = {
        {sizeParam(800, 600), {800, 600}},
        {sizeParam(0, 0), {0, 0}},
        {static_cast<LPARAM>(0xFFFFFFFFu), {65535, 65535}},
    };
    for (const auto& [lParam, size] : sizes) {
        SCOPED_TRACE(size.first);
        script().calls.clear();

        windowProc(theWindow, WM_SIZE, 0, lParam);

        EXPECT_EQ(clientWidth, size.first);
        EXPECT_EQ(clientHeight, size.second);
        // ElementsAre allows no further entry, so a size message that made another recorded
        // platform call would fail here.
        EXPECT_THAT(script().calls, ElementsAre("DefWindowProcA(window, WM_SIZE, 0, " +
                                                std::to_string(lParam) + ")"));
    }
    // Unchanged bit for bit, not only equal in value.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    EXPECT_EQ(std::memcmp(&projection, &camera.getProjectionMatrix(), sizeof projection), 0);
}

TEST(AppWindow, ActivationFollowsTheWholeWordOfTheMessage) {
    // minimised tells whether handling the message must minimise the window, not whether it was
    // minimised before.
    struct Case {
        const char* name;
        bool activeBefore;
        bool inFullScreen;
        WPARAM state;
        bool activeAfter;
        bool minimised;
    };
    // The high word of the state is nonzero for a minimised window. 0x00010001 is then not
    // WA_ACTIVE and 0x00010000 not WA_INACTIVE, so both leave windowActive as it was, and the
    // latter does not minimise even in full screen.
    const std::vector<Case> cases = {
        {"activated", false, false, WA_ACTIVE, true, false},
        {"activated by a click", false, false, WA_CLICKACTIVE, true, false},
        {"deactivated", true, false, WA_INACTIVE, false, false},
        {"deactivated in full screen", true, true, WA_INACTIVE, false, true},
        {"activated while minimised", false, false, 0x00010001, false, false},
        {"deactivated while minimised", true, false, 0x00010000, true, false},
        {"deactivated while minimised in full screen", true, true, 0x00010000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowActive = c.activeBefore;
        fullScreen = c.inFullScreen;
        script().calls.clear();

        EXPECT_EQ(windowProc(theWindow, WM_ACTIVATE, c.state, 0), 0);

        EXPECT_EQ(windowActive, c.activeAfter);
        // 6 is SW_MINIMIZE.
        EXPECT_EQ(script().called("ShowWindow(window, 6)"), c.minimised);
        // The default handling must come last, after a ShowWindow call if there is one.
        EXPECT_EQ(script().calls.back(),
                  "DefWindowProcA(window, WM_ACTIVATE, " + std::to_string(c.state) + ", 0)");
    }
}

TEST(AppWindow, CharactersReachTheKeyboardAsTheirLowByte) {
    // 0x141 is 321, and its low byte 0x41 is 'A'. The default handling still gets the whole 321.
    windowProc(theWindow, WM_CHAR, 0x141, 0);

    EXPECT_EQ(Keyboard::instance().lastChar(), 'A');
    EXPECT_THAT(script().calls, ElementsAre("DefWindowProcA(window, WM_CHAR, 321, 0)"));
}

TEST(AppWindow, DestructionPostsTheQuitMessageWithoutTheDefaultHandling) {
    EXPECT_EQ(windowProc(theWindow, WM_DESTROY, 0, 0), 0);

    EXPECT_THAT(script().calls, ElementsAre("PostQuitMessage(0)"));
    // Stops the test if nothing was posted, since front() on an empty queue is undefined.
    ASSERT_EQ(script().messages.size(), 1u);
    EXPECT_EQ(script().messages.front().message, WM_QUIT);
}

TEST(AppWindow, OtherMessagesGetTheDefaultHandling) {
    // By default Windows answers WM_CLOSE by destroying the window, which brings the WM_DESTROY
    // tested above.
    windowProc(theWindow, WM_CLOSE, 0, 0);

    EXPECT_THAT(script().calls, ElementsAre("DefWindowProcA(window, WM_CLOSE, 0, 0)"));
}
