// SPDX-License-Identifier: Zlib
#include "timing/frame_pacer.h"

#include <thread>

// Turns a frame rate into an interval in clock ticks and spaces frame starts from the last due
// time.
FramePacer::FramePacer(int framesPerSecond)
    : interval_(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
                framesPerSecond) {}

FramePacer::Clock::time_point FramePacer::nextStart(Clock::time_point now) {
    const Clock::time_point next = due_ + interval_;
    // With a 10 ms interval and 100 due last, now 115 gives 110, so no wait; now 125 restarts at
    // 125.
    due_ = started_ && next >= now - interval_ ? next : now;
    started_ = true;
    return due_;
}

void waitForNextFrame(FramePacer& pacer) {
    std::this_thread::sleep_until(pacer.nextStart(FramePacer::Clock::now()));
}
