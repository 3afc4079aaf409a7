// SPDX-License-Identifier: Zlib
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/program_fixture.h"
#include "camera/camera.h"
#include "platform/scripted/script.h"
#include "render/overlay_text.h"
#include "render/scene_drawing.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Plays one complete session on the scripted platform and checks where it ends and what it
// releases. runSession sets the clock and hands scriptSession to runFrames, and scriptSession
// turns a frame number into mouse and key input. The script() object carries both that input and
// the log of platform calls the tests read afterwards. The first test looks at the state inside
// the process, the second at the teardown that comes with process exit.
constexpr int ESCAPE_FRAME = 320;
const std::string UNREGISTER = "UnregisterClassA(D3D9WindowClass, instance)";

// Frames of exactly 1/32 second. The mouse turns the camera 300 counts x 0.3 degrees = 90
// degrees to the right; then W walks it along +x into the wall at x = 8 and is let go; Space
// switches to flight; T, H and two Alt+Enter follow, and Escape closes the program.
void scriptSession(int frame) {
    Script& s = script();
    // The keys are rebuilt from nothing on each call, so a key stays held only while later frames
    // press it again.
    s.keys = {};
    if (frame >= 5 && frame <= 7) {
        s.mouseStates.push_back({100, 0, 0, {}});
    }
    if (frame >= 20 && frame < 260) {
        pressKey(DIK_W);
    }
    const std::vector<std::pair<int, std::vector<BYTE>>> presses = {
        {270, {DIK_SPACE}},
        {280, {DIK_T}},
        {290, {DIK_H}},
        {300, {DIK_LMENU, DIK_RETURN}},
        {310, {DIK_RMENU, DIK_RETURN}},
        {ESCAPE_FRAME, {DIK_ESCAPE}},
    };
    for (const auto& [pressFrame, keys] : presses) {
        if (frame == pressFrame) {
            for (BYTE key : keys) {
                pressKey(key);
            }
        }
    }
}

int runSession() {
    // 32 ticks at 1024 a second make 1/32 second, which a float holds exactly, so the time step
    // itself adds no rounding.
    script().counterFrequency = 1024;
    script().counterStep = 32;
    return runFrames(ESCAPE_FRAME + 100, scriptSession);
}

// Registered before the singletons are built, so it runs after their destructors.
void printShutdown() {
    std::string lines;
    const int from = script().indexOf(UNREGISTER);
    // A negative index skips the loop; the output then lacks the expected calls and cannot match
    // the exit test's pattern.
    for (int i = from; i >= 0 && i < static_cast<int>(script().calls.size()); ++i) {
        lines += script().calls[static_cast<std::size_t>(i)] + " ";
    }
    std::fprintf(stderr, "%slive:%zu\n", lines.c_str(), script().liveObjects().size());
}

}  // namespace

TEST(WholeRun, EndsWhereTheRulesPutTheCameraAndReleasesEverythingInOrder) {
    EXPECT_EQ(runSession(), 0);

    EXPECT_EQ(countCalls("device.TestCooperativeLevel()"), ESCAPE_FRAME);
    EXPECT_EQ(countCalls("device.Present(null, null, null, null)"), ESCAPE_FRAME);
    EXPECT_EQ(camera.getBehavior(), Flight);
    EXPECT_EQ(camera.getPosition().x, 8.0f);
    EXPECT_EQ(camera.getPosition().y, 1.0f);
    EXPECT_NEAR(camera.getPosition().z, 0.0f, 1e-3f);
    EXPECT_NEAR(camera.getZAxis().x, 1.0f, 1e-5f);
    EXPECT_EQ(camera.getCurrentVelocity().x, 0.0f);
    EXPECT_EQ(camera.getCurrentVelocity().z, 0.0f);
    EXPECT_TRUE(colorMapDisabled);
    EXPECT_TRUE(helpVisible);
    EXPECT_FALSE(fullScreen);
    // The first Alt+Enter enters full screen and the second returns to the half-size window, hence
    // fullScreen is false above.
    EXPECT_THAT(script().callsStartingWith("device.Reset"),
                ElementsAre("device.Reset(1920, 1080, 0)", "device.Reset(960, 540, 1)"));
    EXPECT_EQ(script().lastText.substr(0, 21), "First Person behavior");

    const int quit = script().indexOf("PostQuitMessage(0)");
    ASSERT_GE(quit, 0);
    // The slice starts one past the quit call. Without the assertion above, an index of -1 would
    // silently select the whole log.
    const std::vector<std::string> shutdown(script().calls.begin() + quit + 1,
                                            script().calls.end());
    EXPECT_THAT(shutdown,
                ElementsAre("PeekMessageA(null, 0, 0, 0x1)", "effect.Release()",
                            "texture(wood_color_map.jpg).Release()",
                            "texture(wood_normal_map.jpg).Release()", "texture(2x2).Release()",
                            "declaration.Release()", "vertexBuffer.Release()", "font.Release()",
                            "device.Release()", "direct3d.Release()", UNREGISTER));
    // The input objects belong to singletons that live until process exit, so they must still be
    // alive here.
    EXPECT_THAT(script().liveObjects(),
                ElementsAre("directInput1", "directInput2", "keyboard", "mouse"));
    EXPECT_THAT(script().messageBoxes, IsEmpty());
}

// EXPECT_EXIT runs the block in a child process and matches its stderr, so the singletons'
// destructors can be observed without ending the test program.
TEST(WholeRun, AtExitTheMouseIsReleasedBeforeTheKeyboard) {
    EXPECT_EXIT(
        {
            std::atexit(printShutdown);
            std::exit(runSession());
        },
        ::testing::ExitedWithCode(0),
        "^UnregisterClassA\\(D3D9WindowClass, instance\\) "
        "mouse\\.Unacquire\\(\\) mouse\\.Release\\(\\) directInput2\\.Release\\(\\) "
        "keyboard\\.Unacquire\\(\\) keyboard\\.Release\\(\\) directInput1\\.Release\\(\\) "
        "live:0\n$");
}
