// SPDX-License-Identifier: Zlib
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "picture.h"
#include "temporary_folder.h"
#include "x_server.h"

using std::chrono::milliseconds;
using std::chrono::seconds;

// The program's processor time while it drew a number of frames, and how long that took.
struct DrawingUse {
    long frames = 0;
    std::chrono::steady_clock::duration span{};
    double seconds = 0;
};

// Judges a screenshot: empty when it shows what is wanted, otherwise what it shows instead.
using PictureJudge = std::function<std::string(const Picture&)>;

inline constexpr int SCREEN_WIDTH = 1920;
inline constexpr int SCREEN_HEIGHT = 1080;
// Half the screen in each direction, centred.
inline constexpr Rect CENTRED_CLIENT_AREA = {480, 270, 960, 540};

// One run of the real program on a private X server, from a fresh folder that holds the
// three asset files, driven by real X input through xdotool. Every screenshot a test takes
// is kept as a PNG in the build folder, named after the test and the step.
class VantorelSession : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The working folder's copy of an asset; tests may break it before the start.
    std::filesystem::path assetPath(const std::string& name) const;
    // The built program in the working folder; or any program in any folder, with arguments.
    // Only the working folder and the program's own install hold assets for it: the data
    // folders of the user and of the system are empty ones of the test's.
    void startProgram();
    void startProgram(const std::string& program, const std::filesystem::path& workingFolder,
                      const std::vector<std::string>& arguments = {});
    // Waits for the "Vantorel" window and a first frame with floor and text in it; from then
    // on the frames the window shows are counted.
    ::testing::AssertionResult waitForFirstFrame();
    // Waits for the program to end, closing each "Error" box it shows with the keyboard as a
    // user would; boxesSeen counts the boxes closed. Nothing when it still runs at the guard.
    std::optional<ExitStatus> waitForExitClosingErrorBoxes(int* boxesSeen);
    std::optional<Rect> windowArea() const;
    ::testing::AssertionResult waitForWindowArea(const Rect& wanted);
    // Waits until the window has shown count more frames than it had.
    ::testing::AssertionResult waitForFrames(long count);
    // Waits until no frame has come for quiet; what names the cause for the guard's message.
    ::testing::AssertionResult waitForFramesToStop(const std::string& what,
                                                   std::chrono::steady_clock::duration quiet);
    // Measures the program's processor time over its next frames frames.
    ::testing::AssertionResult measureDrawing(long frames, DrawingUse& drawing);
    // Measures the program's processor time over a span as long as drawing's, from now: it
    // passes when that is under a tenth of what drawing used.
    ::testing::AssertionResult usesLittleProcessorBesides(const DrawingUse& drawing);

    // A screenshot of the window's current area, kept under step's name.
    Picture screenshot(const std::string& step);
    // Takes screenshots until judge accepts one (or the guard passes); the last one is kept
    // under step's name and returned through seen.
    ::testing::AssertionResult waitForPicture(const std::string& step, const PictureJudge& judge,
                                              Picture* seen = nullptr);

    void xdotool(const std::vector<std::string>& arguments);
    // Presses the keys (a chord, in order) until a frame has read them down, and releases them
    // until a frame has read them up, so that the next press is a new one.
    void tapKeys(const std::vector<std::string>& keys);
    void tapKey(const std::string& key) { tapKeys({key}); }
    // Holds the key down until a screenshot shows its effect, then lets it go as tapKey does.
    ::testing::AssertionResult pressUntil(const std::string& key, const std::string& step,
                                          const PictureJudge& judge);
    // Relative motion in small steps, one a frame, as a hand moves a mouse.
    void moveMouse(int dx, int dy, int steps);
    void focus(WindowId window);
    // Focuses an error box and presses Return in it.
    void pressReturnIn(WindowId box);

    std::string programStderr() const;
    std::string programStdout() const;
    std::filesystem::path screenshotPath(const std::string& step) const;

    // Set before SetUp to run on a screen of another size.
    int screenWidth_ = SCREEN_WIDTH;
    int screenHeight_ = SCREEN_HEIGHT;
    // Variables set (or, with an empty value, removed) in the program's environment after the
    // session's own, for a test that starts it on another desktop.
    std::vector<std::pair<std::string, std::string>> environmentChanges_;

    std::unique_ptr<XServer> x_;
    std::unique_ptr<TemporaryFolder> scratch_;
    std::filesystem::path folder_;
    std::unique_ptr<ChildProcess> program_;
    WindowId window_ = 0;
    int screenshotCount_ = 0;
};
