// SPDX-License-Identifier: Zlib
// The kernel services over Linux: the counter, affinity and the screen's dpi.

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <cmath>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "child_process.h"
#include "platform/kernel.h"
#include "temporary_folder.h"
#include "x_server.h"
// Last: it brings X11's headers, whose macros clash with names in the others.
#include "native_window.h"

// Checks the platform layer's Win32-style calls against what Linux and X11 report for themselves.
// The counter is compared with the monotonic clock, the affinity calls with the thread's pthread
// mask, and the dpi with SDL's figure or an X resource loaded for the purpose. The last test does
// its dpi queries in a forked child and judges them by the text the child prints.
TEST(NativeKernel, CounterCountsNanosecondsOfTheMonotonicClock) {
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 1'000'000'000);
    LARGE_INTEGER first;
    LARGE_INTEGER second;
    timespec between = {};
    ASSERT_TRUE(QueryPerformanceCounter(&first));
    clock_gettime(CLOCK_MONOTONIC, &between);
    ASSERT_TRUE(QueryPerformanceCounter(&second));
    // The clock was read between the two counter reads, so both comparisons below hold only if the
    // counter shares its epoch and unit. For example, 5 s and 20 ns become 5'000'000'020.
    const std::int64_t clock = std::int64_t{between.tv_sec} * 1'000'000'000 + between.tv_nsec;
    EXPECT_LE(first.QuadPart, clock);
    EXPECT_GE(second.QuadPart, clock);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(NativeKernel, PinningPutsTheThreadOnTheLowestProcessorOfTheProcessMask) {
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    const HANDLE process = GetCurrentProcess();
    ASSERT_TRUE(GetProcessAffinityMask(process, &processMask, &systemMask));
    ASSERT_NE(processMask, 0u);
    EXPECT_EQ(processMask & ~systemMask, 0u);
    // Adding one to the complement negates the mask, so the AND keeps just its lowest set bit:
    // 0b1100 gives 0b0100.
    const DWORD_PTR lowest = processMask & (~processMask + 1);
    const HANDLE thread = GetCurrentThread();
    ASSERT_NE(thread, INVALID_HANDLE_VALUE);
    // A successful call returns the previous mask, which is still the whole process mask because
    // nothing has narrowed it yet.
    EXPECT_EQ(SetThreadAffinityMask(thread, lowest), processMask);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_TRUE(CloseHandle(process));

    cpu_set_t set;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof(set), &set), 0);
    EXPECT_EQ(CPU_COUNT(&set), 1);
    int lowestCpu = 0;
    // The loop ends because a nonzero mask was asserted above and a single bit is left: 0b0100
    // stops at processor 2.
    while ((lowest >> lowestCpu) != 1) {
        ++lowestCpu;
    }
    EXPECT_TRUE(CPU_ISSET(lowestCpu, &set));
    sched_yield();
    EXPECT_EQ(sched_getcpu(), lowestCpu);
    EXPECT_EQ(SetThreadAffinityMask(thread, 0), 0u) << "an empty mask was accepted";
}

TEST(NativeKernel, VersionIsTen) {
    // The major version sits in the low byte and the minor in the next, so this expects 10.0.
    EXPECT_EQ(GetVersion() & 0xFF, 10u);
    EXPECT_EQ((GetVersion() >> 8) & 0xFF, 0u);
}

TEST_F(NativeWindowTest, ScreenDpiIsTheDisplaysOr96WhenItHasNone) {
    const HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    float dpi = 0.0f;
    const int expected = SDL_GetDisplayDPI(0, nullptr, nullptr, &dpi) == 0 && dpi > 0.0f
                             ? static_cast<int>(std::lround(dpi))
                             : 96;
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), expected);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

// The desktop's scale as X11 desktops publish it: Xft.dpi in the server's resources.
TEST(NativeKernel, ScreenDpiIsTheDesktopsXftDpiWhenItIsANumber) {
    const XServer server(320, 240);
    const TemporaryFolder scratch("vantorel-xft-dpi");
    const std::string resources = (scratch.path() / "resources").string();
    // Fractions round, so 144.4 gives 144; zero, negative, non-numeric, huge or absent values fall
    // back to 96.
    const struct {
        const char* line;
        int dpi;
    } cases[] = {{"Xft.dpi: 192", 192},   {"Xft.dpi:\t144.4 ", 144}, {"Xft.dpi: 0", 96},
                 {"Xft.dpi: -120", 96},   {"Xft.dpi: large", 96},    {"Xft.dpi: 1e30", 96},
                 {"Xft.antialias: 1", 96}};
    for (const auto& entry : cases) {
        // The temporary stream closes at the end of the statement, so the line is on disk before
        // xrdb reads it.
        std::ofstream(resources) << entry.line << "\n";
        // Loading replaces the server's resources rather than merging, so the last case does not
        // inherit an earlier Xft.dpi.
        ASSERT_TRUE(
            runTool({"xrdb", "-load", resources}, environmentWith("DISPLAY", server.displayName()))
                .succeeded());
        const ForkedRun run = runForked(
            environmentWith("SDL_VIDEODRIVER", "",
                            environmentWith("DISPLAY", server.displayName())),
            [] {
                WNDCLASSEXA windowClass = {};
                windowClass.cbSize = 48;
                windowClass.lpfnWndProc = DefWindowProcA;
                windowClass.lpszClassName = "D3D9WindowClass";
                if (RegisterClassExA(&windowClass) == 0) {
                    return 1;
                }
                // Asked on a connection of its own, then, once there is a window, on
                // SDL's.
                for (const bool withWindow : {false, true}) {
                    if (withWindow &&
                        CreateWindowExA(0, "D3D9WindowClass", "Vantorel", WS_CAPTION, 0, 0, 64, 48,
                                        nullptr, nullptr, nullptr, nullptr) == nullptr) {
                        return 1;
                    }
                    const HDC screen = GetDC(nullptr);
                    std::printf("%d ", GetDeviceCaps(screen, LOGPIXELSY));
                    ReleaseDC(nullptr, screen);
                }
                return 0;
            });
        // Both queries must print the same value, as in "192 192 "; a child that returns early
        // prints less and fails the comparison.
        const std::string dpi = std::to_string(entry.dpi) + " ";
        EXPECT_EQ(run.output, dpi + dpi) << entry.line << "; " << run.errors;
    }
}
