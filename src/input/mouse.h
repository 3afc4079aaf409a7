// SPDX-License-Identifier: Zlib
#pragma once

// The system mouse, read once per frame: its motion since the previous frame, optionally
// smoothed over the last samples, and the sign of its wheel motion.

#include "platform/directinput.h"
#include "vantorel/smoothing_filter.h"

class Mouse {
  public:
    // The one mouse, built on first use and destroyed at process exit.
    static Mouse& instance();

    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    // Creates the device if it does not exist yet (every frame until that succeeds), then
    // reads this frame's motion.
    void update();

    // Motion of this frame in counts, smoothed or raw: x to the right, y toward the user.
    float deltaX() const { return deltaX_; }
    float deltaY() const { return deltaY_; }
    // -1, 0 or 1: the direction the wheel turned in this frame.
    float wheelDelta() const { return wheelDelta_; }

    // Takes effect at the next update.
    bool smoothingEnabled() const { return smoothingEnabled_; }
    void setSmoothingEnabled(bool enabled) { smoothingEnabled_ = enabled; }

    // How much each older sample weighs relative to the next newer one.
    float weightModifier() const { return filter_.weightModifier(); }
    void setWeightModifier(float modifier) { filter_.setWeightModifier(modifier); }

  private:
    Mouse() = default;
    ~Mouse();

    bool create();
    void applyMotion(const DIMOUSESTATE& state);

    IDirectInput8A* directInput_ = nullptr;
    IDirectInputDevice8A* inputDevice_ = nullptr;
    // Swapped every frame instead of copying the snapshots.
    DIMOUSESTATE* currentState_ = &stateBuffers_[0];
    DIMOUSESTATE* previousState_ = &stateBuffers_[1];
    DIMOUSESTATE stateBuffers_[2] = {};
    float deltaX_ = 0.0f;
    float deltaY_ = 0.0f;
    float wheelDelta_ = 0.0f;
    bool smoothingEnabled_ = true;
    // Keeps its history while smoothing is off, so switching it on again continues from there.
    vantorel::SmoothingFilter filter_;
};
