// SPDX-License-Identifier: Zlib
#pragma once

#include <vector>

#include "vantorel/export.h"
#include "vantorel/math.h"

namespace vantorel {

/// Smooths a stream of two-axis motion samples, such as a mouse's counts per frame: each result
/// is the weighted mean of the last samples, newest first, with weights 1, m, m^2, ... for the
/// weight modifier m, averaged with the previous weighted mean. It counts samples, not time:
/// at the default weights it answers a step with 90% after 3 samples, 100 ms at 30 frames per
/// second but 12.5 ms at 240 (TimeConstantFilter smooths by time). The history is allocated
/// once, at construction; smoothing allocates nothing.
class VANTOREL_CAMERA_API SmoothingFilter {
  public:
    /// Samples the filter remembers unless told otherwise.
    static constexpr int DEFAULT_HISTORY_SIZE = 10;
    /// The weight modifier unless told otherwise.
    static constexpr float DEFAULT_WEIGHT_MODIFIER = 0.2f;

    /// A history size below 1 counts as 1. The filter starts from rest: a history of zeros.
    explicit SmoothingFilter(int historySize = DEFAULT_HISTORY_SIZE,
                             float weightModifier = DEFAULT_WEIGHT_MODIFIER);

    /// Adds the sample as the newest and returns the smoothed motion.
    Vector2 smooth(Vector2 sample);

    /// Back to rest: every sample and the previous mean zero.
    void reset();

    /// How many samples the filter remembers.
    int historySize() const { return static_cast<int>(history_.size()); }

    /// How much each older sample weighs relative to the next newer one: 0 keeps the newest
    /// sample alone, 1 gives the plain mean of the history. Any value is stored as given; with
    /// values from 0 to 1 the weights sum to at least 1.
    float weightModifier() const { return weightModifier_; }
    /// Stores the weight modifier; it applies from the next sample.
    void setWeightModifier(float modifier) { weightModifier_ = modifier; }

  private:
    Vector2 weightedMean() const;

    float weightModifier_;
    std::vector<Vector2> history_;  // newest first; shifted in place
    Vector2 previousMean_;
};

/// Smooths two-axis motion by a time constant, the same at any frame rate: the motion's rate
/// (motion over the seconds it took) follows the input's rate as a first-order low-pass, and
/// each result is that rate times the seconds. A steady input is passed on whole once the
/// filter has settled; a step reaches 1 - e^-1 = 63% of its rate after one time constant and
/// 90% after 2.3 of them.
class VANTOREL_CAMERA_API TimeConstantFilter {
  public:
    /// The time constant unless told otherwise, in seconds: 90% of a step in 46 ms, near what
    /// SmoothingFilter's defaults give at 60 frames per second.
    static constexpr float DEFAULT_TIME_CONSTANT = 0.02f;

    /// A time constant of 0 or less passes the motion through unchanged. The filter starts
    /// from rest.
    explicit TimeConstantFilter(float timeConstantSeconds = DEFAULT_TIME_CONSTANT)
        : timeConstant_(timeConstantSeconds) {}

    /// The smoothed motion over the elapsedSeconds in which motion came. With no time elapsed
    /// (0 or less) the motion passes through and the filter stays as it was.
    Vector2 smooth(Vector2 motion, float elapsedSeconds);

    /// Back to rest.
    void reset() { rate_ = {}; }

    /// The time constant in seconds.
    float timeConstant() const { return timeConstant_; }
    /// Stores the time constant; it applies from the next sample.
    void setTimeConstant(float seconds) { timeConstant_ = seconds; }

  private:
    float timeConstant_;
    Vector2 rate_;  // motion per second
};

}  // namespace vantorel
