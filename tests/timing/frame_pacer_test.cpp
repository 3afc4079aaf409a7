// SPDX-License-Identifier: Zlib
#include "timing/frame_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using std::chrono::milliseconds;

TEST(FramePacer, FramesAreDueOneIntervalApartAndALongOneIsMadeUpOrStartsAfresh) {
    // 50 frames a second: one every 20 ms. Each step: when the frame ended, and when the next
    // may start, both in milliseconds from the start.
    const struct {
        const char* what;
        long ended;
        long next;
    } steps[] = {
        {"the first frame: the next at once", 7, 7},
        {"a short frame waits for its slot", 12, 27},
        {"and so on", 30, 47},
        {"a frame past its slot by less than one interval: no wait", 70, 67},
        {"the one after keeps the count", 75, 87},
        {"a frame past by more than an interval: at once, counted from there", 150, 150},
        {"then again one interval apart", 155, 170},
    };
    FramePacer pacer(50);
    const FramePacer::Clock::time_point start{std::chrono::hours(1)};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(pacer.nextStart(start + milliseconds(step.ended)),
                  start + milliseconds(step.next));
    }
}
