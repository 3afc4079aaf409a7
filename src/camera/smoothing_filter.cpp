// SPDX-License-Identifier: Zlib
#include "vantorel/smoothing_filter.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

// Shifts each sample into a history of fixed length and averages the new weighted mean with the
// one before. The length is at least 1, which the shift and the division rely on.
SmoothingFilter::SmoothingFilter(int historySize, float weightModifier)
    : weightModifier_(weightModifier),
      history_(static_cast<std::size_t>(std::max(historySize, 1))) {}

Vector2 SmoothingFilter::smooth(Vector2 sample) {
    std::copy_backward(history_.begin(), history_.end() - 1, history_.end());
    history_.front() = sample;

    const Vector2 mean = weightedMean();
    // The mean of this and the previous weighted result damps what one sample still passes.
    const Vector2 result{(mean.x + previousMean_.x) * 0.5f, (mean.y + previousMean_.y) * 0.5f};
    // The mean is kept, not the averaged result, so older output never feeds back.
    previousMean_ = mean;
    return result;
}

void SmoothingFilter::reset() {
    std::fill(history_.begin(), history_.end(), Vector2{});
    previousMean_ = {};
}

Vector2 SmoothingFilter::weightedMean() const {
    float weight = 1.0f;
    float sumX = 0.0f;
    float sumY = 0.0f;
    float sumWeights = 0.0f;
    for (const Vector2& entry : history_) {
        sumX += entry.x * weight;
        sumY += entry.y * weight;
        sumWeights += weight;
        // With two entries and modifier 0.2, a sample of 12 after rest gives 12 / 1.2 = 10.
        weight *= weightModifier_;
    }
    return {sumX / sumWeights, sumY / sumWeights};
}

Vector2 TimeConstantFilter::smooth(Vector2 motion, float elapsedSeconds) {
    if (elapsedSeconds <= 0.0f) {
        return motion;
    }
    if (timeConstant_ <= 0.0f) {
        rate_ = motion * (1.0f / elapsedSeconds);
        return motion;
    }
    // The exact step of the low-pass over elapsedSeconds, for an input rate held that long.
    const float follow = 1.0f - std::exp(-elapsedSeconds / timeConstant_);
    const Vector2 rate = motion * (1.0f / elapsedSeconds);
    rate_ = rate_ + (rate - rate_) * follow;
    return rate_ * elapsedSeconds;
}

}  // namespace vantorel
