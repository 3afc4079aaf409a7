// SPDX-License-Identifier: Zlib
// A 4K screen whose desktop asks for twice the base density (Xft.dpi: 192): the overlay's
// text is drawn at twice the size, so it keeps its physical size, and the window keeps its
// size of half the screen in pixels.

#include <gtest/gtest.h>

#include <fstream>

#include "picture_measures.h"
#include "vantorel_session.h"
#include "waiting.h"

namespace {

constexpr int WIDE_SCREEN_WIDTH = 3840;
constexpr int WIDE_SCREEN_HEIGHT = 2160;

class HighDensityTest : public VantorelSession {
  protected:
    HighDensityTest() {
        screenWidth_ = WIDE_SCREEN_WIDTH;
        screenHeight_ = WIDE_SCREEN_HEIGHT;
    }

    // The line pitch of the statistics in the first frame of a fresh run, which Escape ends.
    double linePitchOfARun(const std::string& step) {
        startProgram();
        EXPECT_TRUE(waitForFirstFrame());
        EXPECT_EQ(windowArea().value_or(Rect{}),
                  (Rect{WIDE_SCREEN_WIDTH / 4, WIDE_SCREEN_HEIGHT / 4, WIDE_SCREEN_WIDTH / 2,
                        WIDE_SCREEN_HEIGHT / 2}));
        const double pitch = statisticsLinePitch(screenshot(step));
        xdotool({"key", "Escape"});
        std::optional<ExitStatus> status;
        EXPECT_TRUE(waitFor("the program's end after Escape", [&] {
            return (status = program_->waitForExit(milliseconds(0))).has_value();
        }));
        return pitch;
    }
};

TEST_F(HighDensityTest, TextAt192DotsPerInchHasTwiceTheLinePitchOf96) {
    const double basePitch = linePitchOfARun("96-dpi");
    EXPECT_NEAR(basePitch, BASE_LINE_PITCH, 1);

    const std::filesystem::path resources = folder_ / "resources";
    std::ofstream(resources) << "Xft.dpi: 192\n";
    ASSERT_TRUE(runTool({"xrdb", "-merge", resources.string()},
                        environmentWith("DISPLAY", x_->displayName()))
                    .succeeded());
    const double densePitch = linePitchOfARun("192-dpi");
    EXPECT_NEAR(densePitch / basePitch, 2.0, 0.15)
        << "line pitch " << densePitch << " at 192 dots per inch, " << basePitch << " at 96";
}

}  // namespace
