// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "picture_measures.h"
#include "vantorel_session.h"
#include "waiting.h"

namespace {

class FocusTest : public VantorelSession {
  protected:
    // Waits until no frame has come for quiet, a span of several frames' time.
    ::testing::AssertionResult waitForFramesToStop(std::chrono::steady_clock::duration quiet) {
        long seen = x_->display().framesShown();
        auto since = std::chrono::steady_clock::now();
        return waitFor("the frames to stop", [&] {
            const long now = x_->display().framesShown();
            if (now != seen) {
                seen = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >= quiet;
        });
    }
};

// Frames over which the program's processor time while drawing is measured.
constexpr long MEASURED_FRAMES = 30;

TEST_F(FocusTest, UsesAlmostNoProcessorWhileAnotherWindowHasTheFocusAndResumesAfter) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    const Rect statistics = yellowBounds(screenshot("statistics")).value_or(Rect{});

    // Processor time per second while drawing, over a span of frames; then without the focus,
    // over a span as long, once the frames have stopped coming.
    const auto drawingStart = std::chrono::steady_clock::now();
    const double drawingBefore = program_->cpuSeconds();
    ASSERT_TRUE(waitForFrames(MEASURED_FRAMES));
    const auto span = std::chrono::steady_clock::now() - drawingStart;
    const double drawing = program_->cpuSeconds() - drawingBefore;

    const WindowId other = x_->display().openPlainWindow("Another program", {100, 100, 400, 300});
    focus(other);
    ASSERT_TRUE(waitForFramesToStop(span / MEASURED_FRAMES * 5));
    const double idleBefore = program_->cpuSeconds();
    std::this_thread::sleep_for(span);
    const double idle = program_->cpuSeconds() - idleBefore;
    screenshot("unfocused");
    EXPECT_LT(idle, drawing / 10) << "used " << idle << " s of processor without the focus, "
                                  << drawing << " s while drawing, each over "
                                  << std::chrono::duration<double>(span).count() << " s";

    focus(window_);
    EXPECT_TRUE(pressUntil("h", "focused-again-help", [&statistics](const Picture& image) {
        const Rect text = yellowBounds(image).value_or(Rect{});
        return looksLikeHelp(text, statistics) ? ""
                                               : "no help after H; yellow text " + describe(text);
    }));
    EXPECT_TRUE(waitForFrames(MEASURED_FRAMES)) << "after regaining the focus";
}

}  // namespace
