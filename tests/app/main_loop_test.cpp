// SPDX-License-Identifier: Zlib
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/program_fixture.h"
#include "camera/camera.h"
#include "gfx/device.h"
#include "platform/scripted/script.h"

using ::testing::ElementsAre;

namespace {

// Runs the program from WinMain against the scripted backend and judges the message loop by the
// calls left in its log. Frames are driven from the empty queue: runFrames or a test's own
// onQueueEmpty callback sets up input there, and the loop then draws or reads the newly posted
// messages. The tests compare that log whole, by count or by position, and loopCalls reduces it to
// the calls that mark a frame's passes. The camera and the script are global state, read after the
// run has ended.
const std::string TEST_DEVICE = "device.TestCooperativeLevel()";
const std::string PRESENT = "device.Present(null, null, null, null)";
const std::string UPDATE = "effect.SetMatrix(worldMatrix)";

// The calls that tell the passes of the loop apart: frame time, update, device test, reset,
// drawing and waiting.
std::vector<std::string> loopCalls() {
    std::vector<std::string> calls;
    for (const std::string& call : script().calls) {
        // Reset is matched by its prefix so that its arguments stay in the result, where a test
        // can compare them; the other calls must match in full.
        if (call == "QueryPerformanceCounter()" || call == UPDATE || call == TEST_DEVICE ||
            call.starts_with("device.Reset") || call == PRESENT || call == "WaitMessage()") {
            calls.push_back(call);
        }
    }
    return calls;
}

}  // namespace

TEST(MainLoop, AQuitFoundWhileDrainingRunsNoFurtherFrame) {
    script().post(WM_ACTIVATE, WA_ACTIVE);
    // Pass 1 posts nothing, so one frame is drawn. Pass 2 queues a character, the quit and an
    // activation, which puts one message on either side of the quit.
    script().onQueueEmpty = [](int pass) {
        if (pass == 2) {
            script().post(WM_CHAR, 'x');
            script().post(WM_QUIT, 0);
            script().post(WM_ACTIVATE, WA_ACTIVE);
        }
    };

    EXPECT_EQ(runWinMain(), 0);

    EXPECT_EQ(countCalls(TEST_DEVICE), 1);
    EXPECT_EQ(countCalls("DispatchMessageA(WM_CHAR, 120, 0)"), 1);
    // The count of 1 is the activation posted before the run; the one queued behind the quit is
    // not dispatched.
    EXPECT_EQ(countCalls("DispatchMessageA(WM_ACTIVATE, 1, 0)"), 1);
    EXPECT_EQ(script().indexOf("TranslateMessage(WM_QUIT)"), -1);
}

TEST(MainLoop, ANormalCloseEndsWithStatusZeroAfterReleasingEverything) {
    EXPECT_EQ(runFrames(3), 0);

    // The fourth empty queue posts the close, so exactly three frames are presented.
    EXPECT_EQ(countCalls(PRESENT), 3);
    EXPECT_TRUE(script().called("DefWindowProcA(window, WM_CLOSE, 0, 0)"));
    EXPECT_TRUE(script().called("PostQuitMessage(0)"));
    EXPECT_EQ(script().calls.back(), "UnregisterClassA(D3D9WindowClass, instance)");
}

TEST(MainLoop, EachFrameTimesUpdatesTestsTheDeviceAndDraws) {
    runFrames(2);

    // The first frame shows two counter readings and the second one: the extra reading is taken
    // once, ahead of the first frame's own.
    EXPECT_THAT(loopCalls(), ElementsAre("QueryPerformanceCounter()", "QueryPerformanceCounter()",
                                         UPDATE, TEST_DEVICE, PRESENT, "QueryPerformanceCounter()",
                                         UPDATE, TEST_DEVICE, PRESENT));
}

TEST(MainLoop, TheUpdateReadsKeyboardThenMouseBeforeHandingTheEffectItsValues) {
    runFrames(1);

    const int keyboard = script().indexOf("keyboard.GetDeviceState(256)");
    const int mouse = script().indexOf("mouse.GetDeviceState(16)");
    const int effect = script().indexOf(UPDATE);
    // indexOf gives -1 for a call that was not made, which would satisfy the comparisons below;
    // this check rules that out for the keyboard, and so for the two that must come after it.
    EXPECT_GE(keyboard, 0);
    EXPECT_LT(keyboard, mouse);
    EXPECT_LT(mouse, effect);
}

TEST(MainLoop, KeysActOnTheSameFramesCameraWhichTheEffectThenReceives) {
    // Space and sideways mouse motion in the last frame: the motion rolls the camera only if
    // the switch to flight came first; in first person it would only turn it.
    runFrames(2, [](int frame) {
        script().keys = {};
        if (frame == 2) {
            pressKey(DIK_SPACE);
            script().mouseStates.push_back({40, 0, 0, {}});
        }
    });

    EXPECT_EQ(camera.getBehavior(), Flight);
    // Rolling tilts the camera's x axis out of the horizontal, so a y part above 0.01 shows that
    // the motion was taken as flight.
    EXPECT_GT(std::abs(camera.getXAxis().y), 0.01f);
    Matrix4 viewProjection;
    D3DXMatrixMultiply(&viewProjection, &camera.getViewMatrix(), &camera.getProjectionMatrix());
    const std::vector<BYTE>& received = script().effectValues.at("worldViewProjectionMatrix");
    // The size must be right before the bytes are compared, or memcmp could read past the end of
    // what was received.
    ASSERT_EQ(received.size(), sizeof viewProjection);
    // The bytes the effect received, bit for bit, not values that compare equal.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    EXPECT_EQ(std::memcmp(received.data(), &viewProjection, sizeof viewProjection), 0);
}

TEST(MainLoop, ALostDeviceStillUpdatesAndDraws) {
    // Both frames find the device lost, and neither may try a reset.
    script().fail("device.TestCooperativeLevel", D3DERR_DEVICELOST, 2);

    runFrames(2);

    EXPECT_EQ(countCalls(UPDATE), 2);
    EXPECT_EQ(countCalls(PRESENT), 2);
    EXPECT_EQ(script().callsStartingWith("device.Reset").size(), 0u);
}

TEST(MainLoop, ADeviceThatCannotBeResetUpdatesButDrawsNothingUntilTheResetSucceeds) {
    // Frames 1 and 2 are told to reset. The single failure set for Reset falls on frame 1, so
    // frame 2 resets and presents, and frame 3 presents without a reset.
    script().fail("device.TestCooperativeLevel", D3DERR_DEVICENOTRESET, 2);
    script().fail("device.Reset");

    runFrames(3);

    const std::string reset = "device.Reset(0, 0, 1)";
    EXPECT_THAT(
        loopCalls(),
        ElementsAre("QueryPerformanceCounter()", "QueryPerformanceCounter()", UPDATE, TEST_DEVICE,
                    reset, "QueryPerformanceCounter()", UPDATE, TEST_DEVICE, reset, PRESENT,
                    "QueryPerformanceCounter()", UPDATE, TEST_DEVICE, PRESENT));
}

TEST(MainLoop, WhileInactiveTheLoopWaitsAndRunsNoFrame) {
    script().post(WM_ACTIVATE, WA_ACTIVE);
    script().onQueueEmpty = [](int) {
        const int frames = countCalls(TEST_DEVICE);
        // The queue runs empty again after the deactivation is dispatched, while the frame count
        // is still 1; the second condition keeps it from being posted twice.
        if (frames == 1 && !script().called("DispatchMessageA(WM_ACTIVATE, 0, 0)")) {
            script().post(WM_ACTIVATE, WA_INACTIVE);
        } else if (frames == 2) {
            script().post(WM_CLOSE);
        }
    };
    // A message that does not activate the window only wakes it to wait again.
    int waits = 0;
    // The first wait is answered by a character, the second by an activation, whose parameter 1 is
    // WA_ACTIVE.
    script().onWait = [&waits] { script().post(++waits == 1 ? WM_CHAR : WM_ACTIVATE, 1); };

    EXPECT_EQ(runWinMain(), 0);

    EXPECT_THAT(loopCalls(),
                ElementsAre("QueryPerformanceCounter()", "QueryPerformanceCounter()", UPDATE,
                            TEST_DEVICE, PRESENT, "WaitMessage()", "WaitMessage()",
                            "QueryPerformanceCounter()", UPDATE, TEST_DEVICE, PRESENT));
}

TEST(MainLoop, TheTKeySwitchesTheColorMapInTheFrameItGoesDown) {
    runFrames(3, [](int frame) {
        script().keys = {};
        if (frame == 2) {
            pressKey(DIK_T);
        }
    });

    // The key is down in frame 2 alone, yet frame 3 still gets the 2x2 texture: the press toggles
    // the map and does not have to be held.
    EXPECT_THAT(script().callsStartingWith("effect.SetTexture(colorMapTexture"),
                ElementsAre("effect.SetTexture(colorMapTexture, texture(wood_color_map.jpg))",
                            "effect.SetTexture(colorMapTexture, texture(2x2))",
                            "effect.SetTexture(colorMapTexture, texture(2x2))"));
}
