// SPDX-License-Identifier: Zlib
#include "input/mouse.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/scripted/script.h"

// Runs the shared Mouse against the scripted platform and checks device creation, motion
// smoothing, the wheel and frames that bring no reading. A test usually calls move(), which queues
// a device state and runs an update, and then compares deltaX, deltaY or wheelDelta. Smoothing
// carries samples and its last result from update to update, so the number and order of the moves
// decide the expected values. Failures and the list of platform calls go through script().
class MouseTest : public ::testing::Test {
  protected:
    void SetUp() override { script().windowExists = true; }

    // One update that reads the given motion.
    void move(LONG x, LONG y = 0, LONG wheel = 0) {
        // Queued ahead of the update that is to read it. The empty braces leave the buttons up.
        script().mouseStates.push_back({x, y, wheel, {}});
        mouse.update();
    }

    Mouse& mouse = Mouse::instance();
};

TEST_F(MouseTest, FirstUpdateCreatesTheExclusiveForegroundMouseAndReadsIt) {
    mouse.update();
    // The level 0x5 is the exclusive flag 1 plus the foreground flag 4. The 16 bytes are three
    // 4-byte axes and four button bytes.
    const std::vector<std::string> expected = {
        "GetModuleHandleA(null)",
        "GetForegroundWindow()",
        "DirectInput8Create(instance, 0x800, IID_IDirectInput8A, null)",
        "directInput1.CreateDevice(GUID_SysMouse, null)",
        "mouse.SetDataFormat(c_dfDIMouse)",
        "mouse.SetCooperativeLevel(window, 0x5)",
        "mouse.Acquire()",
        "mouse.GetDeviceState(16)"};
    EXPECT_EQ(script().calls, expected);
}

TEST_F(MouseTest, FailedCreationIsReleasedAndRetriedWithTheMotionUnchanged) {
    script().fail("mouse.SetCooperativeLevel");
    move(10);
    EXPECT_TRUE(script().liveObjects().empty());
    EXPECT_EQ(mouse.deltaX(), 0.0f);

    move(10);
    // This is the filter's first answer to 10: a weighted 8 averaged with a previous result of 0.
    // Had the motion of the failed update counted too, it would be 8.8.
    EXPECT_FLOAT_EQ(mouse.deltaX(), 4.0f);
}

struct FilterCase {
    const char* name;
    // A sample n updates old weighs this value to the power n, and the sum is divided by the total
    // weight. At 0.2 the total is about 1.25, so a lone 10 gives 10 / 1.25 = 8.
    float weightModifier;
    std::vector<LONG> motions;
    // Sets the number of updates. It may be longer than motions, in which case the mouse rests for
    // the remaining ones.
    std::vector<float> expected;
};

void PrintTo(const FilterCase& c, std::ostream* out) {
    *out << c.name;
}

class MouseFilterTest : public MouseTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(MouseFilterTest, SmoothsBothAxesOverTheHistoryAndTheLastTwoResults) {
    const FilterCase& c = GetParam();
    mouse.setWeightModifier(c.weightModifier);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const LONG motion = i < c.motions.size() ? c.motions[i] : 0;
        // The opposite motion on y shows that the axes are filtered apart, with the same weights
        // and the sign kept.
        move(motion, -motion);
        EXPECT_NEAR(mouse.deltaX(), c.expected[i], 1e-5f) << "update " << i + 1;
        EXPECT_NEAR(mouse.deltaY(), -c.expected[i], 1e-5f) << "update " << i + 1;
    }
}

// Steady motion has weighted results 8, 9.6, 9.92 and 9.984, and averaging neighbours gives 4,
// 8.8, 9.76 and 9.952. With modifier 0 the weighted results are 10, 0, 0, so the motion shows as 5
// twice. With modifier 1 a lone 10 gives 1 for ten updates, and the averaging adds a half step at
// both ends.
INSTANTIATE_TEST_SUITE_P(
    Sequences, MouseFilterTest,
    ::testing::Values(
        // Weighted results 8, 1.6, 0.32, 0.064, each averaged with the one before.
        FilterCase{"SingleMotion", 0.2f, {10}, {4.0f, 4.8f, 0.96f, 0.192f}},
        FilterCase{"SteadyMotion", 0.2f, {10, 10, 10, 10}, {4.0f, 8.8f, 9.76f, 9.952f}},
        FilterCase{"NewestOnly", 0.0f, {10}, {5.0f, 5.0f, 0.0f}},
        // The plain mean of ten samples: the motion stays in it for ten updates.
        FilterCase{"PlainMean",
                   1.0f,
                   {10},
                   {0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f}}),
    [](const ::testing::TestParamInfo<FilterCase>& param) { return param.param.name; });

TEST_F(MouseTest, SteadyMotionSettlesWithinAHundredthOfItself) {
    for (int update = 1; update <= 20; ++update) {
        move(10);
        // With the modifier at 0.2 the weighted result after n updates is 10 * (1 - 0.2^n). Update
        // 4 gives 9.952, still too far off, and update 5 gives 9.9904, the first within 0.01.
        if (update >= 5) {
            EXPECT_NEAR(mouse.deltaX(), 10.0f, 0.01f) << "update " << update;
        }
    }
}

TEST_F(MouseTest, SmoothingOffGivesRawMotionAndKeepsTheHistoryForLater) {
    move(10);
    ASSERT_FLOAT_EQ(mouse.deltaX(), 4.0f);

    mouse.setSmoothingEnabled(false);
    move(-3, -3);
    EXPECT_EQ(mouse.deltaX(), -3.0f);
    EXPECT_EQ(mouse.deltaY(), -3.0f);

    // Continues as if the raw frame had not been: the second step of a single motion.
    mouse.setSmoothingEnabled(true);
    // The average of 1.6 and the earlier 8. Both the samples and the last weighted result must
    // have come through the raw frame untouched.
    move(0);
    EXPECT_FLOAT_EQ(mouse.deltaX(), 4.8f);
}

TEST_F(MouseTest, WheelReportsOnlyItsDirection) {
    const struct {
        // 1 and 240 count as much as a full 120 step. The zero comes last, after a turn, so a
        // direction that lingered would show.
        LONG wheel;
        float expected;
    } cases[] = {{120, 1.0f}, {1, 1.0f}, {240, 1.0f}, {-120, -1.0f}, {0, 0.0f}};
    for (const auto& c : cases) {
        move(0, 0, c.wheel);
        EXPECT_EQ(mouse.wheelDelta(), c.expected) << "wheel " << c.wheel;
    }
}

TEST_F(MouseTest, LostMouseIsAcquiredAgainWithinTheSameUpdate) {
    mouse.update();
    script().calls.clear();
    script().fail("mouse.GetDeviceState", DIERR_INPUTLOST);
    mouse.setSmoothingEnabled(false);

    // One state is queued for two reads, and the second read has to deliver it. Smoothing is off,
    // so the 7 arrives unaltered.
    move(7);
    const std::vector<std::string> expected = {"mouse.GetDeviceState(16)", "mouse.Acquire()",
                                               "mouse.GetDeviceState(16)"};
    EXPECT_EQ(script().calls, expected);
    EXPECT_EQ(mouse.deltaX(), 7.0f);
}

// Repeating the last motion would keep the camera turning with nothing read.
TEST_F(MouseTest, FrameWithoutAReadingHasNoMotion) {
    // With smoothing on, the earlier 10 would still echo in the next result and hide whether the
    // frame itself had motion.
    mouse.setSmoothingEnabled(false);
    move(10, 5, 120);
    ASSERT_EQ(mouse.deltaX(), 10.0f);

    script().fail("mouse.GetDeviceState", DIERR_INPUTLOST);
    script().fail("mouse.Acquire", DIERR_OTHERAPPHASPRIO);
    mouse.update();
    EXPECT_EQ(mouse.deltaX(), 0.0f);
    EXPECT_EQ(mouse.deltaY(), 0.0f);
    EXPECT_EQ(mouse.wheelDelta(), 0.0f);

    // More failures than one update may use up, so the update has to give up by itself.
    script().fail("mouse.GetDeviceState", E_FAIL, 100);
    mouse.update();
    EXPECT_EQ(mouse.deltaX(), 0.0f);
    // The record was not cleared, so the bound covers the reads of all three updates in this test.
    EXPECT_LE(script().callsStartingWith("mouse.GetDeviceState").size(), 12u);
}
