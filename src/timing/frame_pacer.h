// SPDX-License-Identifier: Zlib
#pragma once

// A cap on the frame rate: the time each frame may start, so that the loop can sleep until
// then instead of drawing frames nobody asked for.

#include <chrono>

class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;

    // At most framesPerSecond frames a second, from 1.
    explicit FramePacer(int framesPerSecond);

    // When the next frame may start, the current one having ended at now. Frames are due one
    // interval apart, so a frame that ran long is made up by a shorter wait after it (or none);
    // after one that ran so long that the next was due more than an interval ago, and after
    // the first, the next starts at once and the count starts afresh from it, so that a pause
    // is not followed by frames back to back.
    Clock::time_point nextStart(Clock::time_point now);

  private:
    Clock::duration interval_;
    Clock::time_point due_{};
    bool started_ = false;
};

// Sleeps until the pacer lets the next frame start; returns at once when it may start now.
void waitForNextFrame(FramePacer& pacer);
