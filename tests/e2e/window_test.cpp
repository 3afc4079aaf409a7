// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "picture_measures.h"
#include "vantorel_session.h"
#include "waiting.h"

namespace {

class WindowTest : public VantorelSession {
  protected:
    void pressAltEnter() { tapKeys({"alt", "Return"}); }
};

std::string coversWithFloorUnmet(const Picture& image) {
    if (image.width() != SCREEN_WIDTH || image.height() != SCREEN_HEIGHT) {
        return "a picture of " + std::to_string(image.width()) + " x " +
               std::to_string(image.height());
    }
    // The floor reaches the screen's bottom corners only when the picture fills the screen.
    const double floor = 1.0 - shareOf(image, {0, SCREEN_HEIGHT - 100, SCREEN_WIDTH, 100}, isSky);
    if (floor < 0.99) {
        return "not black in the bottom band: " + std::to_string(floor * 100) + "%";
    }
    return "";
}

TEST_F(WindowTest, OpensCentredWithHalfTheScreenAndShowsFloorSkyAndStatistics) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());

    const std::optional<Rect> area = windowArea();
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, CENTRED_CLIENT_AREA) << "client area " << describe(*area);

    const Picture image = screenshot("statistics");
    const std::optional<Rect> text = yellowBounds(image);
    ASSERT_TRUE(text);
    // The overlay starts 4 pixels right of and 2 below the corner; glyphs have side bearings.
    EXPECT_LE(text->x, 12) << "yellow text " << describe(*text);
    EXPECT_LE(text->y, 12) << "yellow text " << describe(*text);
    EXPECT_LT(text->x + text->width, image.width() / 2) << "yellow text " << describe(*text);
    EXPECT_LT(text->y + text->height, image.height() / 2) << "yellow text " << describe(*text);

    // Level camera at the floor's centre: the far edge is a level line below the middle.
    const EdgeLine edge = floorEdge(image, image.width() / 2, image.width() - 1);
    EXPECT_GT(edge.rowAtCentre, image.height() / 2) << describe(edge);
    EXPECT_LT(std::abs(edge.slope), 0.01) << describe(edge);
}

// The peak resident memory of a running process in KiB, from the kernel's count; 0 if unread.
long peakResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

// A window manager, a script or a display span can ask for any size; the window system's
// buffers for the window grow with it. The program keeps its client area within the desktop.
TEST_F(WindowTest, AWindowSizedFarBeyondTheScreenComesBackWithinItAndDrawsOn) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    xdotool({"windowsize", std::to_string(window_), "32767", "32767"});
    ASSERT_TRUE(waitForWindowArea(
        {CENTRED_CLIENT_AREA.x, CENTRED_CLIENT_AREA.y, SCREEN_WIDTH, SCREEN_HEIGHT}));
    xdotool({"windowmove", std::to_string(window_), "0", "0"});
    ASSERT_TRUE(waitForPicture("within-the-screen", coversWithFloorUnmet));
    ASSERT_TRUE(program_->running());
    const long peakKib = peakResidentKib(program_->pid());
    RecordProperty("peak_resident_kib", static_cast<int>(peakKib));
    EXPECT_LT(peakKib, 1024 * 1024) << "a gigabyte or more was resident at once";
}

TEST_F(WindowTest, AltEnterCoversTheScreenAndAgainRestoresTheWindow) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());

    pressAltEnter();
    ASSERT_TRUE(waitForWindowArea({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}));
    EXPECT_TRUE(waitForPicture("full-screen", coversWithFloorUnmet));

    pressAltEnter();
    ASSERT_TRUE(waitForWindowArea(CENTRED_CLIENT_AREA));
    Picture restored;
    EXPECT_TRUE(waitForPicture(
        "windowed-again",
        [](const Picture& image) {
            const EdgeLine edge = floorEdge(image, image.width() / 2, image.width() - 1);
            return edge.columns == image.width() / 2 && std::abs(edge.slope) < 0.01 &&
                           edge.rowAtCentre > image.height() / 2.0
                       ? ""
                       : describe(edge);
        },
        &restored));
}

TEST_F(WindowTest, FullScreenOptionStartsCoveringTheScreen) {
    startProgram(VANTOREL_PROGRAM, folder_, {"--fullscreen"});
    ASSERT_TRUE(waitForFirstFrame());
    ASSERT_TRUE(waitForWindowArea({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}));
    EXPECT_TRUE(waitForPicture("full-screen-from-start", coversWithFloorUnmet));
}

// Full screen is remembered: the run after the one that left in full screen starts covering
// the screen.
TEST_F(WindowTest, FullScreenIsRememberedForTheNextRun) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    pressAltEnter();
    ASSERT_TRUE(waitForWindowArea({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}));
    xdotool({"keydown", "Escape"});
    const std::optional<ExitStatus> status = program_->waitForExit(WAIT_GUARD);
    xdotool({"keyup", "Escape"});
    ASSERT_TRUE(status && status->exited && status->code == 0) << programStderr();
    std::ifstream file(folder_ / "config-home" / "vantorel" / "settings.ini");
    const std::string settings{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(settings.find("\nfull_screen = true\n"), std::string::npos) << settings;

    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    EXPECT_TRUE(waitForWindowArea({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}));
    EXPECT_TRUE(waitForPicture("full-screen-remembered", coversWithFloorUnmet));
}

// A size asked for on the command line, or else in the settings file, centred on the screen.
TEST_F(WindowTest, AWindowSizeFromTheCommandLineOrTheSettingsFileIsCentred) {
    startProgram(VANTOREL_PROGRAM, folder_, {"--window=800x600"});
    ASSERT_TRUE(waitForFirstFrame()) << programStderr();
    EXPECT_TRUE(waitForWindowArea({560, 240, 800, 600}));
    program_->terminate();

    std::filesystem::create_directories(folder_ / "config-home" / "vantorel");
    std::ofstream(folder_ / "config-home" / "vantorel" / "settings.ini")
        << "window_size = 1280x720\n";
    startProgram();
    ASSERT_TRUE(waitForFirstFrame()) << programStderr();
    EXPECT_TRUE(waitForWindowArea({320, 180, 1280, 720}));
}

TEST_F(WindowTest, DataDirOptionReadsTheAssetsFromThatFolderWhereverItStarts) {
    const std::filesystem::path elsewhere = folder_ / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    startProgram(VANTOREL_PROGRAM, elsewhere, {"--data-dir", folder_.string()});
    ASSERT_TRUE(waitForFirstFrame()) << programStderr();
}

// The frame being drawn when the key went down may not have read it; the next one has, and
// ends the program, perhaps after drawing itself.
constexpr long FRAMES_AFTER_ESCAPE = 3;

TEST_F(WindowTest, EscapeEndsTheProgramWithStatusZeroWithinAFrameOrTwo) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());

    xdotool({"keydown", "Escape"});
    const long pressed = x_->display().framesShown();
    const std::optional<ExitStatus> status = program_->waitForExit(WAIT_GUARD);
    const long drawnAfter = x_->display().framesShown() - pressed;
    xdotool({"keyup", "Escape"});
    ASSERT_TRUE(status) << "still running " << WAIT_GUARD.count() << " s after Escape";
    EXPECT_LE(drawnAfter, FRAMES_AFTER_ESCAPE) << "frames drawn after Escape went down";
    EXPECT_TRUE(status->exited && status->code == 0) << describe(*status);
    EXPECT_EQ(programStderr(), "");
}

}  // namespace
