#pragma once

// The system mouse, read once per frame: its motion since the previous frame, optionally
// smoothed over the last samples, and the sign of its wheel motion.

#include <vector>

#include "math/math.h"
#include "platform/directinput.h"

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
    float weightModifier() const { return weightModifier_; }
    void setWeightModifier(float modifier) { weightModifier_ = modifier; }

  private:
    Mouse() = default;
    ~Mouse();

    bool create();
    // Sets deltaX_ and deltaY_ to the weighted mean of the history after adding (x, y).
    void filterMotion(float x, float y);
    // Replaces the filter's result by its mean with the previous frame's result.
    void averageWithPreviousResult();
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
    float weightModifier_ = 0.2f;
    const int historySize_ = 10;
    int averageIndex_ = 0;  // the entry of averageBuffer_ the next result goes to
    bool smoothingEnabled_ = true;
    // (x, y) motion samples, newest first; allocated once and shifted in place.
    std::vector<Vector2> history_ = std::vector<Vector2>(historySize_);
    Vector2 averageBuffer_[2] = {};
};
