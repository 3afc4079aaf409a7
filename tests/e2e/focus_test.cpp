// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <thread>

#include "picture_measures.h"
#include "vantorel_session.h"

namespace {

using FocusTest = VantorelSession;

// Processor seconds the program uses over the period.
double cpuSecondsOver(ChildProcess& program, milliseconds period) {
    const double before = program.cpuSeconds();
    std::this_thread::sleep_for(period);
    return program.cpuSeconds() - before;
}

TEST_F(FocusTest, UsesAlmostNoProcessorWhileAnotherWindowHasTheFocusAndResumesAfter) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    const Rect statistics = yellowBounds(screenshot("statistics")).value_or(Rect{});
    const double drawing = cpuSecondsOver(*program_, milliseconds(1000));

    const WindowId other = x_->display().openPlainWindow("Another program", {100, 100, 400, 300});
    focus(other);
    // Let the frame in flight finish before measuring.
    std::this_thread::sleep_for(milliseconds(300));
    const double idle = cpuSecondsOver(*program_, milliseconds(1500));
    screenshot("unfocused");
    EXPECT_LE(idle, 0.03) << "used " << idle << " s of processor in 1.5 s without the focus; "
                          << drawing << " s in 1 s while drawing";

    focus(window_);
    EXPECT_TRUE(pressUntil(
        "h", "focused-again-help",
        [&statistics](const Picture& image) {
            const Rect text = yellowBounds(image).value_or(Rect{});
            return looksLikeHelp(text, statistics)
                       ? ""
                       : "no help after H; yellow text " + describe(text);
        },
        seconds(5)));
    const double resumed = cpuSecondsOver(*program_, milliseconds(1000));
    EXPECT_GT(resumed, 0.1) << "used " << resumed << " s of processor in 1 s after regaining "
                            << "the focus";
}

}  // namespace
