// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include "picture_measures.h"
#include "vantorel_session.h"

namespace {

using FocusTest = VantorelSession;

// Frames over which the program's processor time while drawing is measured.
constexpr long MEASURED_FRAMES = 30;

TEST_F(FocusTest, UsesAlmostNoProcessorWhileAnotherWindowHasTheFocusAndResumesAfter) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    const Rect statistics = yellowBounds(screenshot("statistics")).value_or(Rect{});

    // Processor time while drawing, over a span of frames; then without the focus, over a span
    // as long, once the frames have stopped coming.
    DrawingUse drawing;
    ASSERT_TRUE(measureDrawing(MEASURED_FRAMES, drawing));
    const WindowId other = x_->display().openPlainWindow("Another program", {100, 100, 400, 300});
    focus(other);
    ASSERT_TRUE(waitForFramesToStop("the frames to stop", drawing.span / MEASURED_FRAMES * 5));
    EXPECT_TRUE(usesLittleProcessorBesides(drawing)) << "without the focus";
    screenshot("unfocused");

    focus(window_);
    EXPECT_TRUE(pressUntil("h", "focused-again-help", [&statistics](const Picture& image) {
        const Rect text = yellowBounds(image).value_or(Rect{});
        return looksLikeHelp(text, statistics) ? ""
                                               : "no help after H; yellow text " + describe(text);
    }));
    EXPECT_TRUE(waitForFrames(MEASURED_FRAMES)) << "after regaining the focus";
}

}  // namespace
