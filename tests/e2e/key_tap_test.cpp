// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vantorel_session.h"
#include "waiting.h"

namespace {

using KeyTapTest = VantorelSession;

// Frames per second over the run, from the harness's last words on stderr; 0 when absent.
double framesPerSecond(const std::string& stderrText) {
    const std::size_t at = stderrText.rfind("vantorel_slow_frames: ");
    int frames = 0;
    double seconds = 0;
    if (at == std::string::npos ||
        std::sscanf(stderrText.c_str() + at, "vantorel_slow_frames: %d frames in %lf s", &frames,
                    &seconds) != 2 ||
        seconds <= 0) {
        return 0;
    }
    return frames / seconds;
}

// A tap ten times shorter than a frame nearly always falls between two reads of the keyboard,
// where a keyboard read once a frame would not see it at all.
TEST_F(KeyTapTest, ATwentyMillisecondEscapeTapEndsTheProgramAtFiveFramesASecond) {
    startProgram(VANTOREL_SLOW_FRAMES, folder_);
    ASSERT_TRUE(waitForFirstFrame());
    xdotool({"keydown", "Escape", "sleep", "0.02", "keyup", "Escape"});
    const std::optional<ExitStatus> status = program_->waitForExit(WAIT_GUARD);
    ASSERT_TRUE(status) << "the program still ran " << WAIT_GUARD.count() << " s after the tap";
    EXPECT_TRUE(status->exited && status->code == 0) << describe(*status);
    const double rate = framesPerSecond(programStderr());
    EXPECT_GT(rate, 0) << programStderr();
    EXPECT_LE(rate, 5.0) << "frames came faster than five a second";
}

// Alt is held for longer than a frame, so a frame reads it down; Enter is then tapped and Alt
// let go before the next frame reads the keyboard, which must still see Alt+Enter.
TEST_F(KeyTapTest, AltEnterWithAltLetGoBeforeTheNextFrameSwitchesToFullScreen) {
    startProgram(VANTOREL_SLOW_FRAMES, folder_);
    ASSERT_TRUE(waitForFirstFrame());
    xdotool(
        {"keydown", "Alt_L", "sleep", "0.3", "key", "--delay", "0", "Return", "keyup", "Alt_L"});
    EXPECT_TRUE(waitForWindowArea({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}));
}

// Ten taps of + 50 ms apart at six frames a second come three to a frame: each is one step of
// the rotation speed all the same, shown in the frames after (every other one, since a press
// reads as down after a read that showed the key up), and written to the settings as 0.4.
TEST_F(KeyTapTest, TenQuickTapsOfOneKeyAtSixFramesASecondGiveTenCommands) {
    startProgram(VANTOREL_PROGRAM, folder_, {"--max-fps=6"});
    ASSERT_TRUE(waitForFirstFrame());
    std::vector<std::string> taps = {"key", "--delay", "50"};
    taps.insert(taps.end(), 10, "plus");
    xdotool(taps);
    const std::filesystem::path settings = folder_ / "config-home" / "vantorel" / "settings.ini";
    const auto rotationSpeed = [&] {
        std::ifstream in(settings);
        std::string line;
        while (std::getline(in, line)) {
            if (line.starts_with("rotation_speed = ")) {
                return line;
            }
        }
        return std::string("no rotation_speed line");
    };
    EXPECT_TRUE(waitUntil("ten steps of the rotation speed", [&] {
        const std::string line = rotationSpeed();
        return line == "rotation_speed = 0.4" ? std::string() : line;
    }));
    program_->signal(SIGTERM);
    const std::optional<ExitStatus> status = program_->waitForExit(WAIT_GUARD);
    ASSERT_TRUE(status && status->succeeded()) << (status ? describe(*status) : "still running");
    EXPECT_EQ(rotationSpeed(), "rotation_speed = 0.4");
}

}  // namespace
