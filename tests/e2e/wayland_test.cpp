// SPDX-License-Identifier: Zlib
// The real program on a Wayland compositor: weston, on the session's Xvfb through weston's X11
// backend, whose seat takes the X input that xdotool sends. The program is started as on a
// Wayland-only desktop (no DISPLAY) and left to pick SDL's driver itself.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "picture_measures.h"
#include "vantorel_session.h"
#include "waiting.h"

namespace {

const char* const WESTON_SOCKET = "vantorel-test";
// A plain background, neither the sky's black nor the text's yellow, with no panel over it.
const char* const WESTON_CONFIG =
    "[core]\n"
    "idle-time=0\n"
    "[shell]\n"
    "background-image=\n"
    "background-color=0xff335577\n"
    "panel-position=none\n"
    "locking=false\n"
    "animation=none\n"
    "close-animation=none\n"
    "startup-animation=none\n"
    "focus-animation=none\n"
    "[input-method]\n"
    "path=\n";

bool isWestonBackground(Rgb pixel) {
    return pixel.r == 0x33 && pixel.g == 0x55 && pixel.b == 0x77;
}

std::optional<Rect> textOf(const Picture& image) {
    return image.width() > 0 ? yellowBounds(image) : std::nullopt;
}

double backgroundShare(const Picture& image) {
    return shareOf(image, {0, 0, image.width(), image.height()}, isWestonBackground);
}

// The program's window among weston's background, its text drawn in it.
std::string windowedUnmet(const Picture& image) {
    const std::optional<Rect> text = textOf(image);
    const double background = backgroundShare(image);
    if (!text || background < 0.25) {
        return "yellow text: " + (text ? describe(*text) : std::string("none")) +
               ", background showing: " + std::to_string(background * 100) + "%";
    }
    return "";
}

// The program alone on the whole output, its text in the output's top-left corner.
std::string fullScreenUnmet(const Picture& image) {
    const std::optional<Rect> text = textOf(image);
    const double background = backgroundShare(image);
    if (!text || text->x > 12 || text->y > 12 || background > 0.0) {
        return "yellow text: " + (text ? describe(*text) : std::string("none")) +
               ", background showing: " + std::to_string(background * 100) + "%";
    }
    return "";
}

// Right of the help text, across the rest of the output.
EdgeLine edgeRightOfText(const Picture& image) {
    return floorEdge(image, image.width() / 2, image.width() - 20);
}

class WaylandTest : public VantorelSession {
  protected:
    void SetUp() override {
        VantorelSession::SetUp();
        // libwayland and weston want a runtime folder only its user may enter.
        runtimeFolder_ = folder_ / "runtime";
        std::filesystem::create_directory(runtimeFolder_);
        std::filesystem::permissions(runtimeFolder_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        std::ofstream(folder_ / "weston.ini") << WESTON_CONFIG;

        SpawnOptions options;
        options.argv = {"weston", "--backend=x11-backend.so", "--use-pixman",
                        // In the output's own units, which its scale makes pixels of.
                        "--width=" + std::to_string(screenWidth_ / outputScale_),
                        "--height=" + std::to_string(screenHeight_ / outputScale_),
                        "--scale=" + std::to_string(outputScale_),
                        std::string("--socket=") + WESTON_SOCKET,
                        "--config=" + (folder_ / "weston.ini").string(), "--idle-time=0"};
        options.environment =
            environmentWith("DISPLAY", x_->displayName(),
                            environmentWith("XDG_RUNTIME_DIR", runtimeFolder_.string(),
                                            environmentWith("WAYLAND_DISPLAY", "")));
        options.stderrPath = (folder_ / "weston.txt").string();
        // Weston starts clients of its own (its shell's panel and background).
        options.ownProcessGroup = true;
        weston_ = std::make_unique<ChildProcess>(options);
        ASSERT_TRUE(waitForWestonBackground());
        x_->display().countFramesOf(window_);
        focus(window_);

        environmentChanges_ = {{"DISPLAY", ""},
                               {"WAYLAND_DISPLAY", WESTON_SOCKET},
                               {"XDG_RUNTIME_DIR", runtimeFolder_.string()}};
    }

    void TearDown() override {
        program_.reset();
        if (weston_) {
            weston_->terminate();
        }
        VantorelSession::TearDown();
    }

    // Weston's output is an X window; the screenshots and frame counts are of it.
    ::testing::AssertionResult waitForWestonBackground() {
        std::optional<ExitStatus> ended;
        const ::testing::AssertionResult shown =
            waitFor("weston's output showing its background", [&] {
                window_ = x_->display().findWindow("Weston Compositor - screen0").value_or(0);
                ended = weston_->waitForExit(milliseconds(0));
                // Not one pixel: weston draws its own pointer where the X pointer is, at
                // first the middle of the screen.
                return ended || (window_ != 0 && backgroundShare(x_->display().capture(
                                                     {0, 0, screenWidth_, screenHeight_})) > 0.9);
            });
        if (ended) {
            return ::testing::AssertionFailure() << "weston ended with " << describe(*ended) << ": "
                                                 << readFile(folder_ / "weston.txt");
        }
        return shown;
    }

    // A Wayland client of the test's own, which takes the focus when weston maps it.
    std::unique_ptr<ChildProcess> startOtherClient(const std::string& program) {
        SpawnOptions options;
        options.argv = {program};
        options.environment =
            environmentWith("WAYLAND_DISPLAY", WESTON_SOCKET,
                            environmentWith("XDG_RUNTIME_DIR", runtimeFolder_.string(),
                                            environmentWith("DISPLAY", "")));
        return std::make_unique<ChildProcess>(options);
    }

    // Set before SetUp for a high-density output.
    int outputScale_ = 1;
    std::filesystem::path runtimeFolder_;
    std::unique_ptr<ChildProcess> weston_;
};

class WaylandScaledOutputTest : public WaylandTest {
  protected:
    WaylandScaledOutputTest() { outputScale_ = 2; }
};

TEST_F(WaylandTest, ShowsItsWindowAndTakesKeysMouseFullScreenAndEscape) {
    startProgram();
    // The program draws only with the focus, which weston gives a window only once it shows.
    Picture first;
    ASSERT_TRUE(waitForPicture("windowed", windowedUnmet, &first));
    const Rect statistics = textOf(first).value_or(Rect{});

    EXPECT_TRUE(pressUntil("h", "help", [&statistics](const Picture& image) {
        const Rect text = textOf(image).value_or(Rect{});
        return looksLikeHelp(text, statistics) ? ""
                                               : "no help after H; yellow text " + describe(text);
    }));

    tapKeys({"alt", "Return"});
    ASSERT_TRUE(waitForPicture("full-screen", [](const Picture& image) {
        if (std::string unmet = fullScreenUnmet(image); !unmet.empty()) {
            return unmet;
        }
        const EdgeLine edge = edgeRightOfText(image);
        return std::abs(edge.slope) < 0.01 && edge.worstResidual < 3
                   ? ""
                   : "wanted a level floor edge, saw " + describe(edge);
    }));

    // Turned right by relative motion, the floor's far corner comes into view: the edge is no
    // longer one level line.
    moveMouse(10, 0, 10);
    EXPECT_TRUE(waitForPicture("turned", [](const Picture& image) {
        const EdgeLine edge = edgeRightOfText(image);
        return edge.worstResidual > 10 || std::abs(edge.slope) > 0.05
                   ? ""
                   : "the floor's edge still level: " + describe(edge);
    }));

    tapKeys({"alt", "Return"});
    EXPECT_TRUE(waitForPicture("windowed-again", windowedUnmet));

    xdotool({"key", "Escape"});
    std::optional<ExitStatus> status;
    EXPECT_TRUE(waitFor("the program's end after Escape", [&] {
        return (status = program_->waitForExit(milliseconds(0))).has_value();
    }));
    EXPECT_TRUE(status && status->succeeded()) << (status ? describe(*status) : "still running");
    EXPECT_EQ(programStderr(), "");
}

// SDL shows boxes on Wayland through zenity, a client of the compositor like the program.
TEST_F(WaylandTest, AFailedStartShowsItsErrorBoxUntilItIsClosed) {
    std::filesystem::remove(assetPath("wood_color_map.jpg"));
    // zenity finds its toolkit's settings in the system's data folders; the working folder
    // alone holds the program's assets.
    environmentChanges_.emplace_back("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    environmentChanges_.emplace_back("VANTOREL_DATA_DIR", folder_.string());
    startProgram();
    ASSERT_TRUE(waitForPicture("error-box", [this](const Picture& image) -> std::string {
        if (const std::optional<ExitStatus> ended = program_->waitForExit(milliseconds(0))) {
            return "the program ended with " + describe(*ended) + " before a box showed";
        }
        const double background = backgroundShare(image);
        return background < 0.99 && !textOf(image)
                   ? ""
                   : "background showing: " + std::to_string(background * 100) + "%";
    }));
    EXPECT_TRUE(program_->running()) << "the box does not wait for its button";

    // Return until the box has taken it: weston gives the box the focus once it has drawn it.
    std::optional<ExitStatus> status;
    EXPECT_TRUE(waitFor("the program's end once the box is closed", [&] {
        if ((status = program_->waitForExit(milliseconds(0)))) {
            return true;
        }
        xdotool({"key", "Return"});
        return false;
    }));
    EXPECT_TRUE(status && status->exited && status->code == 1)
        << (status ? describe(*status) : "still running");
    EXPECT_NE(programStderr().find("Failed to load texture: wood_color_map.jpg."),
              std::string::npos)
        << programStderr();
}

// Frames over which the program's processor time while drawing is measured.
constexpr long MEASURED_FRAMES = 20;

TEST_F(WaylandTest, DrawsNothingAndUsesAlmostNoProcessorWhileAnotherClientHasTheFocus) {
    startProgram();
    ASSERT_TRUE(waitForPicture("windowed", windowedUnmet));

    DrawingUse drawing;
    ASSERT_TRUE(measureDrawing(MEASURED_FRAMES, drawing));
    // Weston gives the focus to the window it maps last; the flower is drawn once.
    std::unique_ptr<ChildProcess> other = startOtherClient("weston-flower");
    ASSERT_TRUE(waitForFramesToStop("weston's output to stop changing",
                                    drawing.span / MEASURED_FRAMES * 5));
    EXPECT_TRUE(usesLittleProcessorBesides(drawing)) << "without the focus";
    screenshot("unfocused");

    // With the other client gone, weston gives the focus back, and the frames come again.
    other->terminate();
    EXPECT_TRUE(waitForFrames(MEASURED_FRAMES)) << "after the focus came back";
}

}  // namespace

// On an output of scale 2 the compositor draws the window at twice its size, text and all, so
// the text keeps the physical size it has at the base density.
TEST_F(WaylandScaledOutputTest, ShowsTheTextAtTwiceThePitch) {
    startProgram();
    Picture shown;
    ASSERT_TRUE(waitForPicture("windowed", windowedUnmet, &shown));
    EXPECT_NEAR(statisticsLinePitch(shown), 2 * BASE_LINE_PITCH, 2);
}
