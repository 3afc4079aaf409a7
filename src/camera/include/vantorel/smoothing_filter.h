// SPDX-License-Identifier: Zlib
#pragma once

#include <vector>

#include "vantorel/math.h"

namespace vantorel {

/// Smooths a stream of two-axis motion samples, such as a mouse's counts per frame: each result
/// is the weighted mean of the last samples, newest first, with weights 1, m, m^2, ... for the
/// weight modifier m, averaged with the previous weighted mean. The history is allocated once,
/// at construction; smoothing allocates nothing.
class SmoothingFilter {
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

}  // namespace vantorel
