// SPDX-License-Identifier: Zlib
#include "app/benchmark_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/program_fixture.h"

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace {

const std::string PRESENT = "device.Present(null, null, null, null)";

}  // namespace

// The start-up frame, the warm-up and the measured frames run; then the window closes as the
// close command closes it, and the run ends normally with one line of figures.
TEST(Benchmark, RunsTheWarmUpAndTheMeasuredFramesThenPrintsTheFiguresAndCloses) {
    startBenchmark(5, 3);
    script().processAgeMs = 123.4;
    script().post(WM_ACTIVATE, WA_ACTIVE);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runWinMain(), 0);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(countCalls(PRESENT), 1 + 3 + 5);
    EXPECT_THAT(printed,
                MatchesRegex("fps=[0-9.]+ mean_ms=[0-9.]+ p99_ms=[0-9.]+ startup_ms=123\n"));
    EXPECT_TRUE(finishBenchmark());
}

// Frames run only while the window is active, and only those count.
TEST(Benchmark, CountsOnlyTheFramesTheActiveWindowRuns) {
    startBenchmark(2, 0);
    script().post(WM_ACTIVATE, WA_ACTIVE);
    // After the first frame the window is inactive until the loop waits for a message.
    script().onQueueEmpty = [](int emptyQueue) {
        if (emptyQueue == 2) {
            script().post(WM_ACTIVATE, WA_INACTIVE);
        }
    };
    script().onWait = [] { script().post(WM_ACTIVATE, WA_ACTIVE); };
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runWinMain(), 0);
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), HasSubstr("fps="));
    EXPECT_EQ(countCalls("WaitMessage()"), 1);
    EXPECT_EQ(countCalls(PRESENT), 3);
}

TEST(Benchmark, ARunClosedBeforeItsLastMeasuredFrameSaysSoAndGivesNoFigures) {
    startBenchmark(10, 2);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runFrames(6), 0);
    EXPECT_FALSE(finishBenchmark());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Vantorel: the run ended after 3 of 10 measured frames\n");
}

TEST(Benchmark, WithoutFramesTheLoopRunsAsUsual) {
    startBenchmark(0, 60);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runFrames(100), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(countCalls(PRESENT), 100);
    EXPECT_TRUE(finishBenchmark());
}
