// SPDX-License-Identifier: Zlib
#include "timing/frame_timer.h"

#include <cmath>
#include <cstdint>

#include "platform/kernel.h"

// Measures the time between calls with the performance counter, smooths it over recent samples,
// and separately counts frames per second. getElapsedTimeInSeconds keeps its FrameTimer between
// calls, while updateFrameRate has its own totals and knows just the time passed to it.
int framesPerSecond = 0;

static constexpr int HISTORY_SIZE = 50;
// A sample this far from the mean or farther is a pause or a stall, not a frame.
static constexpr float MAX_DEVIATION_SECONDS = 1.0f;

struct FrameTimer {
    bool initialised = false;
    std::int64_t frequency = 0;
    std::int64_t lastCounter = 0;
    float secondsPerCount = 0.0f;
    float average = 0.0f;
    int sampleCount = 0;
    float history[HISTORY_SIZE] = {};  // newest first
};

static std::int64_t readCounter() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

static void startTimer(FrameTimer& timer) {
    timer.initialised = true;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    timer.frequency = frequency.QuadPart;
    timer.lastCounter = readCounter();
    timer.secondsPerCount = static_cast<float>(1.0 / static_cast<double>(timer.frequency));
}

static void pushSample(FrameTimer& timer, float sample) {
    // Runs from the oldest end, so each sample is copied before it is overwritten; once 50 are
    // held, the oldest drops out.
    for (int i = HISTORY_SIZE - 1; i > 0; --i) {
        timer.history[i] = timer.history[i - 1];
    }
    timer.history[0] = sample;
    if (timer.sampleCount < HISTORY_SIZE) {
        ++timer.sampleCount;
    }
}

static float meanOfHistory(const FrameTimer& timer) {
    float sum = 0.0f;
    for (int i = 0; i < timer.sampleCount; ++i) {
        sum += timer.history[i];
    }
    // Divides by the samples held, not by HISTORY_SIZE, so the empty places do not pull early
    // means down: 0.01 and 0.03 give 0.02. With no samples the mean is 0.
    if (timer.sampleCount > 0) {
        sum /= static_cast<float>(timer.sampleCount);
    }
    return sum;
}

float getElapsedTimeInSeconds() {
    static FrameTimer timer;
    if (!timer.initialised) {
        startTimer(timer);
    }
    const std::int64_t now = readCounter();
    const std::int64_t delta = now - timer.lastCounter;
    // Moved on even when the sample is dropped below, so a pause spoils one interval and the next
    // is measured from its end.
    timer.lastCounter = now;

    const float sample =
        static_cast<float>(static_cast<double>(delta) * static_cast<double>(timer.secondsPerCount));
    // With a mean of 0.016, a pause of 5 seconds deviates by 4.984 and is left out, and the mean
    // stays as it was.
    const float deviation = std::fabs(sample - timer.average);
    // Written so that a deviation that is not a number is dropped too.
    if (deviation < MAX_DEVIATION_SECONDS) {
        pushSample(timer, sample);
    }
    timer.average = meanOfHistory(timer);
    return timer.average;
}

static float accumulatedTime = 0.0f;
static int frameCount = 0;

void updateFrameRate(float elapsedTimeSec) {
    accumulatedTime += elapsedTimeSec;
    if (accumulatedTime > 1.0f) {
        framesPerSecond = frameCount;
        accumulatedTime = 0.0f;
        frameCount = 0;
    } else {
        ++frameCount;
    }
}
