// SPDX-License-Identifier: Zlib
#include "timing/frame_timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/scripted/script.h"

// Four counts per second make every interval below an exact float.
class FrameTimerTest : public ::testing::Test {
  protected:
    void SetUp() override { script().counterFrequency = 4; }

    // The first call reads the counter twice: the start and the end of its interval.
    float firstFrame(std::int64_t counts) {
        queueCounter(0);
        queueCounter(counts);
        return getElapsedTimeInSeconds();
    }
    float frame(std::int64_t counts) {
        queueCounter(counter_ + counts);
        return getElapsedTimeInSeconds();
    }

  private:
    void queueCounter(std::int64_t value) {
        counter_ = value;
        script().counterValues.push_back(value);
    }

    std::int64_t counter_ = 0;
};

TEST_F(FrameTimerTest, FirstCallMeasuresTheIntervalBetweenItsOwnTwoReadings) {
    script().counterFrequency = 1000000;
    EXPECT_FLOAT_EQ(firstFrame(3), 3e-6f);
    // One sample so far: the next mean is over two.
    EXPECT_FLOAT_EQ(frame(500000), (3e-6f + 0.5f) / 2.0f);

    const std::vector<std::string> expected = {
        "QueryPerformanceFrequency()", "QueryPerformanceCounter()", "QueryPerformanceCounter()",
        "QueryPerformanceCounter()"};
    EXPECT_EQ(script().calls, expected);
}

TEST_F(FrameTimerTest, SampleOneSecondFromTheMeanIsDroppedAndOneCloserIsKept) {
    firstFrame(0);
    ASSERT_EQ(frame(2), 0.25f);  // mean of 0.5 and 0
    EXPECT_EQ(frame(5), 0.25f);  // 1.25 s lies exactly 1 s away
    EXPECT_EQ(frame(4), 0.5f);   // 1.0 s lies 0.75 s away: mean of 1.0, 0.5 and 0
}

TEST_F(FrameTimerTest, PauseIsDroppedAndItsIntervalLost) {
    firstFrame(0);
    ASSERT_EQ(frame(2), 0.25f);
    EXPECT_EQ(frame(20), 0.25f);  // a 5-second pause
    // The next interval is measured from the end of the pause, not from before it.
    EXPECT_EQ(frame(2), (0.5f + 0.5f) / 3.0f);
}

TEST_F(FrameTimerTest, HistoryKeepsTheNewestFiftySamples) {
    firstFrame(0);
    float mean = 0.0f;
    for (int i = 0; i < 49; ++i) {
        mean = frame(2);
    }
    EXPECT_FLOAT_EQ(mean, 0.49f);      // forty-nine of 0.5 and the first 0
    EXPECT_FLOAT_EQ(frame(2), 0.5f);   // the 0 drops out
    EXPECT_FLOAT_EQ(frame(4), 0.51f);  // one 1.0 and forty-nine of 0.5
}

struct FrameRateCase {
    const char* name;
    std::vector<float> elapsed;
    std::vector<int> framesPerSecondAfterEach;
};

void PrintTo(const FrameRateCase& c, std::ostream* out) {
    *out << c.name;
}

class FrameRateTest : public ::testing::TestWithParam<FrameRateCase> {};

TEST_P(FrameRateTest, ShowsTheFramesBeforeTheFrameThatCrossesASecond) {
    const FrameRateCase& c = GetParam();
    std::vector<int> shown;
    for (float elapsed : c.elapsed) {
        updateFrameRate(elapsed);
        shown.push_back(framesPerSecond);
    }
    EXPECT_EQ(shown, c.framesPerSecondAfterEach);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, FrameRateTest,
    ::testing::Values(
        // The third frame reaches 1.5 s: two frames counted, and counting starts over.
        FrameRateCase{"Steady0_5", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 2, 2, 2, 2}},
        // Exactly 1.0 s is not past the second, so the fourth frame is counted.
        FrameRateCase{"Steady0_25", {0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0, 4}},
        FrameRateCase{"RateChange",
                      {0.5f, 0.5f, 0.5f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f},
                      {0, 0, 2, 2, 2, 2, 2, 4}}),
    [](const ::testing::TestParamInfo<FrameRateCase>& param) { return param.param.name; });
