// SPDX-License-Identifier: Zlib
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/program_fixture.h"
#include "gfx/device.h"
#include "platform/scripted/script.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Checks the start of the program call by call, first when all goes well and then with a failure
// at one point after another. The script logs the platform and Direct3D calls and can be told to
// fail some of them, so a run of WinMain shows what was built, what was released and which message
// box appeared. Here the full log of a good start is put together for comparison; the failing
// starts come from a table whose rows follow the same order of building. Separate tests cover the
// window class record and the pinning of the main thread.
std::vector<std::string> successfulStartup() {
    // The two textures are read ahead before there is a window or a device, and turned into device
    // textures much later. The client area of 960 by 540 is placed at 480, 270, which centres it
    // on a screen of 1920 by 1080. The frame adds 3 on the left, right and bottom and 26 on top,
    // hence the move to 477, 244 with a size of 966 by 569. WM_SIZE carries the client height in
    // the high word and the width in the low one.
    std::vector<std::string> calls = {
        "readTextureAhead(wood_color_map.jpg)",
        "readTextureAhead(wood_normal_map.jpg)",
        "LoadIconA(null, 32512)",
        "LoadCursorA(null, 32512)",
        "RegisterClassExA(D3D9WindowClass)",
        ("CreateWindowExA(0x300, D3D9WindowClass, Vantorel, 0x6ca0000, 0, 0, 0, 0, null, null, "
         "instance, null)"),
        "DefWindowProcA(window, WM_CREATE, 0, 0)",
        "GetSystemMetrics(0)",
        "GetSystemMetrics(1)",
        "AdjustWindowRectEx({480, 270, 1440, 810}, 0x6ca0000, 0, 0x300)",
        "MoveWindow(window, 477, 244, 966, 569, 1)",
        "DefWindowProcA(window, WM_SIZE, 0, " + std::to_string((540 << 16) | 960) + ")",
        "GetClientRect(window)",
        "GetCurrentProcess()",
        "GetProcessAffinityMask(process)",
        "GetCurrentThread()",
        "SetThreadAffinityMask(thread, 0x4)",
        "CloseHandle(thread)",
        "CloseHandle(process)",
        "Direct3DCreate9(32)",
        "direct3d.GetAdapterDisplayMode(0)",
    };
    // Sample counts are asked from 16 down to 2, each with both formats, which makes 30 calls in
    // the log.
    for (int samples = 16; samples >= 2; --samples) {
        for (int format : {22, 75}) {
            calls.push_back("direct3d.CheckDeviceMultiSampleType(0, 1, " + std::to_string(format) +
                            ", 1, " + std::to_string(samples) + ")");
        }
    }
    // The font and the null texture come before the files' textures, the effect and the floor. The
    // null texture's surface is given back as soon as it is filled, and the window is shown after
    // everything else exists, so a failed start does not flash an empty window.
    calls.insert(calls.end(), {
                                  "direct3d.CreateDevice(0, 1, window, 0x50)",
                                  "device.GetDeviceCaps()",
                                  "GetVersion()",
                                  "GetDC(null)",
                                  "GetDeviceCaps(dc, 90)",
                                  "ReleaseDC(null, dc)",
                                  "D3DXCreateFontA(device, -13, 0, 700, 1, 0, 1, 0, 5, 0, Arial)",
                                  "D3DXCreateTexture(device, 2, 2, 0, 0x0, 22, 1)",
                                  "texture(2x2).GetSurfaceLevel(0)",
                                  "surface.LockRect(null, 0x0)",
                                  "surface.UnlockRect()",
                                  "surface.Release()",
                                  "D3DXCreateTextureFromFileA(device, wood_color_map.jpg)",
                                  "D3DXCreateTextureFromFileA(device, wood_normal_map.jpg)",
                                  ("D3DXCreateEffectFromFileA(device, normal_mapping.fx, null, "
                                   "null, 0x900, null)"),
                                  "device.CreateVertexDeclaration(4)",
                                  "device.CreateVertexBuffer(288, 0x0, 0x0, 1, null)",
                                  "vertexBuffer.Lock(0, 0, 0x0)",
                                  "vertexBuffer.Unlock()",
                                  "ShowWindow(window, 10)",
                                  "UpdateWindow(window)",
                              });
    return calls;
}

}  // namespace

TEST(Startup, BuildsEverythingInOrderThenShowsTheWindowAndWaitsForActivation) {
    // No activation is posted, so the loop finds the queue empty, waits, and ends at its second
    // look without timing or drawing a frame.
    const int status = runWinMain();

    const std::vector<std::string> startup = successfulStartup();
    // The log must be at least as long as the expected start, or the iterators below would run
    // past its end.
    ASSERT_GE(script().calls.size(), startup.size());
    const auto firstCount = static_cast<std::ptrdiff_t>(startup.size());
    const std::vector<std::string> madeFirst(script().calls.begin(),
                                             script().calls.begin() + firstCount);
    EXPECT_EQ(madeFirst, startup);
    // The rest of the log holds the loop and the cleanup. The scene goes first, then the font, the
    // device and the Direct3D object, and the window class last.
    const std::vector<std::string> afterwards(script().calls.begin() + firstCount,
                                              script().calls.end());
    EXPECT_THAT(afterwards,
                ElementsAre("PeekMessageA(null, 0, 0, 0x1)", "WaitMessage()",
                            "PeekMessageA(null, 0, 0, 0x1)", "effect.Release()",
                            "texture(wood_color_map.jpg).Release()",
                            "texture(wood_normal_map.jpg).Release()", "texture(2x2).Release()",
                            "declaration.Release()", "vertexBuffer.Release()", "font.Release()",
                            "device.Release()", "direct3d.Release()",
                            "UnregisterClassA(D3D9WindowClass, instance)"));
    EXPECT_EQ(status, 0);
    EXPECT_THAT(script().messageBoxes, IsEmpty());
    // An object created but not released would still be listed here, even if the order above
    // looked right.
    EXPECT_THAT(script().liveObjects(), IsEmpty());
}

TEST(Startup, TheWindowClassRecord) {
    runWinMain();

    const WNDCLASSEXA& record = script().registeredClass;
    EXPECT_EQ(record.cbSize, sizeof(WNDCLASSEXA));
    EXPECT_EQ(record.style, 0x23u);
    EXPECT_EQ(record.lpfnWndProc, &windowProc);
    EXPECT_EQ(record.cbClsExtra, 0);
    EXPECT_EQ(record.cbWndExtra, 0);
    EXPECT_EQ(record.hInstance, scriptedInstance());
    EXPECT_NE(record.hIcon, nullptr);
    EXPECT_NE(record.hCursor, nullptr);
    // Without a background brush Windows does not erase the window, which leaves painting it to
    // the program.
    EXPECT_EQ(record.hbrBackground, nullptr);
    EXPECT_EQ(record.lpszMenuName, nullptr);
    EXPECT_STREQ(record.lpszClassName, "D3D9WindowClass");
    EXPECT_EQ(record.hIconSm, nullptr);
}

TEST(Startup, PinsTheThreadToTheLowestProcessorOfTheProcess) {
    struct Case {
        DWORD_PTR processMask;
        std::vector<std::string> calls;
    };
    // The lowest set bit of the process mask is chosen: 0xC is binary 1100 and gives 0x4, and 0x1
    // gives itself. An empty mask has no bit to choose, so the thread is not even asked for.
    const std::vector<Case> cases = {
        {0xC,
         {"GetCurrentProcess()", "GetProcessAffinityMask(process)", "GetCurrentThread()",
          "SetThreadAffinityMask(thread, 0x4)", "CloseHandle(thread)", "CloseHandle(process)"}},
        {0x1,
         {"GetCurrentProcess()", "GetProcessAffinityMask(process)", "GetCurrentThread()",
          "SetThreadAffinityMask(thread, 0x1)", "CloseHandle(thread)", "CloseHandle(process)"}},
        {0x0, {"GetCurrentProcess()", "GetProcessAffinityMask(process)", "CloseHandle(process)"}},
    };
    for (const Case& c : cases) {
        // Names the mask in a failure message, since the rows share one check.
        SCOPED_TRACE(c.processMask);
        script().processAffinityMask = c.processMask;
        // The script lives through the whole loop, so the log is emptied to hold one row's calls.
        script().calls.clear();

        pinMainThread();

        EXPECT_EQ(script().calls, c.calls);
    }
    // The table ended with an empty mask, which would stop before the thread is asked for; a
    // usable mask is needed to reach the failure set below.
    script().processAffinityMask = 0xC;
    script().calls.clear();
    script().fail("GetCurrentThread");
    pinMainThread();
    // Without a thread handle nothing is pinned and no thread handle is closed, but the process
    // handle still is.
    EXPECT_THAT(script().calls,
                ElementsAre("GetCurrentProcess()", "GetProcessAffinityMask(process)",
                            "GetCurrentThread()", "CloseHandle(process)"));
    script().calls.clear();
    script().fail("GetProcessAffinityMask");
    pinMainThread();
    // When the mask cannot be read there is nothing to choose a processor from, so the thread is
    // neither asked for nor pinned.
    EXPECT_THAT(script().calls,
                ElementsAre("GetCurrentProcess()", "GetProcessAffinityMask(process)"));
}

// One row of the failure table: what is made to fail, and what the user and the log must then
// show.
struct StartupFailure {
    const char* name;
    // An entry fails one call, so a name listed twice fails two. It may be a bare function name or
    // include the arguments, which picks out one of several calls to the same function.
    std::vector<std::string> failingCalls;
    std::string box;  // empty: no box
    // Names in the order of release, compared exactly, so both a missing release and a swapped one
    // are caught.
    std::vector<std::string> released;
    // False for the two failures that come before a window exists.
    bool classUnregistered;
    // Text the script hands back as the effect's compile errors; left empty, the box falls back to
    // naming the effect file.
    std::string effectErrors = {};
};

// GoogleTest finds this by its name and parameter type, and prints a row's name instead of its raw
// bytes.
void PrintTo(const StartupFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class FailedStartup : public ::testing::TestWithParam<StartupFailure> {};

TEST_P(FailedStartup, ShowsItsBoxReleasesWhatExistsAndExitsWithStatusOne) {
    const StartupFailure& failure = GetParam();
    for (const std::string& call : failure.failingCalls) {
        // Failures have to be set before WinMain runs, since the whole start happens inside that
        // one call.
        script().fail(call);
    }
    script().effectErrors = failure.effectErrors;

    EXPECT_EQ(runWinMain(), 1);

    if (failure.box.empty()) {
        EXPECT_THAT(script().messageBoxes, IsEmpty());
    } else {
        // The checks below read the first box, so the test must stop here if there is none.
        ASSERT_EQ(script().messageBoxes.size(), 1u);
        EXPECT_EQ(script().messageBoxes[0].text, failure.box);
        EXPECT_EQ(script().messageBoxes[0].caption, "Error");
        EXPECT_EQ(script().messageBoxes[0].type, MB_ICONERROR);
        // The box has no owner window: its first argument is null.
        EXPECT_EQ(script().callsStartingWith("MessageBoxA(null, ").size(), 1u);
    }
    EXPECT_EQ(releasedObjects(), failure.released);
    EXPECT_THAT(script().liveObjects(), IsEmpty());
    EXPECT_EQ(script().called("UnregisterClassA(D3D9WindowClass, instance)"),
              failure.classUnregistered);
    EXPECT_FALSE(script().called("ShowWindow(window, 10)"));
    // The queue was never found empty, so the message loop was not reached.
    EXPECT_EQ(script().emptyQueueCount, 0);
}

const std::string APP_FAILED = "Application initialization failed!\n\n";
// What is left to release when the device exists but nothing has been made with it yet.
const std::vector<std::string> DEVICE = {"device", "direct3d"};

// What cleanup releases, after the null texture's surface was given back during its fill.
std::vector<std::string> released(std::vector<std::string> scene) {
    scene.insert(scene.begin(), "surface");
    scene.insert(scene.end(), {"font", "device", "direct3d"});
    return scene;
}

const std::string COLOR = "texture(wood_color_map.jpg)";
const std::string NORMAL = "texture(wood_normal_map.jpg)";
// Made before the two maps but released after them, so it stands behind COLOR and NORMAL in the
// lists below.
const std::string WHITE = "texture(2x2)";

// The rows follow the order of start-up, so the lists grow as more exists. CreateDevice is listed
// twice because a first failure is followed by another attempt. The null texture has three rows:
// nothing of it exists, then the texture, then the texture and its surface. When the effect's
// compiler returns text, that text replaces the general message, and the errors object holding it
// is released before the scene. A row's name becomes part of its test's name, so it must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    EveryFailurePoint, FailedStartup,
    ::testing::Values(
        StartupFailure{"ClassRegistration", {"RegisterClassExA"}, "", {}, false},
        StartupFailure{"WindowCreation", {"CreateWindowExA"}, "", {}, false},
        StartupFailure{
            "Direct3DCreate9", {"Direct3DCreate9"}, "Direct3D initialization failed!", {}, true},
        StartupFailure{"DisplayMode",
                       {"direct3d.GetAdapterDisplayMode"},
                       "Direct3D initialization failed!",
                       {"direct3d"},
                       true},
        StartupFailure{"BothDeviceCreations",
                       {"direct3d.CreateDevice", "direct3d.CreateDevice"},
                       "Direct3D initialization failed!",
                       {"direct3d"},
                       true},
        StartupFailure{
            "Font", {"D3DXCreateFontA"}, APP_FAILED + "Failed to create font.", DEVICE, true},
        StartupFailure{"NullTexture",
                       {"D3DXCreateTexture"},
                       APP_FAILED + "Failed to create null texture.",
                       {"font", "device", "direct3d"},
                       true},
        StartupFailure{"NullTextureSurface",
                       {"texture(2x2).GetSurfaceLevel"},
                       APP_FAILED + "Failed to create null texture.",
                       {WHITE, "font", "device", "direct3d"},
                       true},
        StartupFailure{"NullTextureLock",
                       {"surface.LockRect"},
                       APP_FAILED + "Failed to create null texture.",
                       {"surface", WHITE, "font", "device", "direct3d"},
                       true},
        StartupFailure{"ColorMap",
                       {"D3DXCreateTextureFromFileA(device, wood_color_map.jpg)"},
                       APP_FAILED + "Failed to load texture: wood_color_map.jpg.",
                       released({WHITE}),
                       true},
        StartupFailure{"NormalMap",
                       {"D3DXCreateTextureFromFileA(device, wood_normal_map.jpg)"},
                       APP_FAILED + "Failed to load texture: wood_normal_map.jpg.",
                       released({COLOR, WHITE}),
                       true},
        StartupFailure{"EffectWithoutErrorText",
                       {"D3DXCreateEffectFromFileA"},
                       APP_FAILED + "Failed to load shader: normal_mapping.fx.",
                       released({COLOR, NORMAL, WHITE}),
                       true},
        StartupFailure{"EffectWithErrorText",
                       {"D3DXCreateEffectFromFileA"},
                       APP_FAILED + "normal_mapping.fx(7): error: syntax error near 'float4'",
                       {"surface", "errors", COLOR, NORMAL, WHITE, "font", "device", "direct3d"},
                       true,
                       "normal_mapping.fx(7): error: syntax error near 'float4'"},
        StartupFailure{"FloorDeclaration",
                       {"device.CreateVertexDeclaration"},
                       APP_FAILED + "Failed to create floor vertex declaration.",
                       released({"effect", COLOR, NORMAL, WHITE}),
                       true},
        StartupFailure{"FloorBuffer",
                       {"device.CreateVertexBuffer"},
                       APP_FAILED + "Failed to create floor vertex buffer.",
                       released({"effect", COLOR, NORMAL, WHITE, "declaration"}),
                       true},
        StartupFailure{"FloorLock",
                       {"vertexBuffer.Lock"},
                       APP_FAILED + "Failed to lock floor vertex buffer.",
                       released({"effect", COLOR, NORMAL, WHITE, "declaration", "vertexBuffer"}),
                       true}),
    [](const ::testing::TestParamInfo<StartupFailure>& failure) { return failure.param.name; });

// The table's false for the class covers both a class that was not registered and one that was
// left; this test tells the two apart for a failed window.
TEST(Startup, AFailedWindowLeavesTheClassRegistered) {
    script().fail("CreateWindowExA");

    EXPECT_EQ(runWinMain(), 1);

    EXPECT_TRUE(script().classRegistered);
    // Neither the pinning of the thread nor Direct3D may begin once the window is missing.
    EXPECT_FALSE(script().called("GetCurrentProcess()"));
    EXPECT_FALSE(script().called("Direct3DCreate9(32)"));
}
