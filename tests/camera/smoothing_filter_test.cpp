// SPDX-License-Identifier: Zlib
#include "vantorel/smoothing_filter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using vantorel::SmoothingFilter;
using vantorel::Vector2;

namespace {

// Feeds sequences of samples through the filter and checks each output against its rule: the
// weighted mean of the history, averaged with the mean before it. A case holds the settings, the
// samples and the expected results. There may be more results than samples; the run then goes on
// with zeros, which shows the history draining.
struct SmoothingCase {
    const char* name;
    int historySize;
    float weightModifier;
    std::vector<float> samples;
    std::vector<float> expected;
};

// gtest finds this overload by argument-dependent lookup and so prints a failing case by its name,
// not as raw bytes.
void PrintTo(const SmoothingCase& c, std::ostream* out) {
    *out << c.name;
}

class SmoothingFilterTest : public ::testing::TestWithParam<SmoothingCase> {};

TEST_P(SmoothingFilterTest, AveragesTheWeightedMeanOfTheHistoryWithThePreviousOne) {
    const SmoothingCase& c = GetParam();
    SmoothingFilter filter(c.historySize, c.weightModifier);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const float sample = i < c.samples.size() ? c.samples[i] : 0.0f;
        // y carries -2 times x, so axes that are swapped or share state show up; its tolerance is
        // doubled to match.
        const Vector2 result = filter.smooth({sample, -2.0f * sample});
        EXPECT_NEAR(result.x, c.expected[i], 1e-5f) << "sample " << i + 1;
        EXPECT_NEAR(result.y, -2.0f * c.expected[i], 2e-5f) << "sample " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SmoothingFilterTest,
    ::testing::Values(
        // Weighted means 8, 1.6, 0.32, 0.064, each averaged with the one before.
        SmoothingCase{"Defaults",
                      SmoothingFilter::DEFAULT_HISTORY_SIZE,
                      SmoothingFilter::DEFAULT_WEIGHT_MODIFIER,
                      {10},
                      {4.0f, 4.8f, 0.96f, 0.192f}},
        // Means 3, 6, 9, 6, 3, 0 of the last three samples.
        SmoothingCase{
            "ShortPlainMean", 3, 1.0f, {9, 9, 9}, {1.5f, 4.5f, 7.5f, 7.5f, 4.5f, 1.5f, 0.0f}},
        // No history at all would divide by a zero sum of weights.
        SmoothingCase{"EmptyHistoryKeepsOneSample", 0, 0.2f, {10}, {5.0f, 5.0f, 0.0f}}),
    [](const ::testing::TestParamInfo<SmoothingCase>& param) { return param.param.name; });

TEST(SmoothingFilter, ResetReturnsToRest) {
    SmoothingFilter filter;
    filter.smooth({10.0f, 10.0f});
    filter.smooth({10.0f, 10.0f});

    filter.reset();
    // A zero sample gives exactly zero only if both the history and the previous mean have been
    // cleared.
    const Vector2 result = filter.smooth({0.0f, 0.0f});
    EXPECT_EQ(result.x, 0.0f);
    EXPECT_EQ(result.y, 0.0f);
    EXPECT_EQ(filter.historySize(), SmoothingFilter::DEFAULT_HISTORY_SIZE);
    EXPECT_EQ(filter.weightModifier(), SmoothingFilter::DEFAULT_WEIGHT_MODIFIER);
}

}  // namespace
