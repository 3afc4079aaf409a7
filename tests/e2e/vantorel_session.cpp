// SPDX-License-Identifier: Zlib
#include "vantorel_session.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "picture_measures.h"

namespace {

// Long enough for a frame to see a key's state even at a few frames a second.
constexpr milliseconds KEY_FRAME_TIME(400);

const char* const ASSET_NAMES[] = {"wood_color_map.jpg", "wood_normal_map.jpg",
                                   "normal_mapping.fx"};

std::string currentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& character : name) {
        if (character == '/') {
            character = '_';
        }
    }
    return name;
}

// The first frame: sky above, floor below, and the statistics in the top-left corner.
std::string firstFrameUnmet(const Picture& image) {
    if (image.width() == 0) {
        return "no pixels";
    }
    const Rect skyBand = {image.width() / 2, 0, image.width() / 2, image.height() / 4};
    const Rect floorBand = {0, image.height() * 3 / 4, image.width(), image.height() / 4};
    const double sky = shareOf(image, skyBand, isSky);
    const double floor = 1.0 - shareOf(image, floorBand, isSky);
    const std::optional<Rect> text = yellowBounds(image);
    if (sky < 0.99 || floor < 0.99 || !text) {
        std::ostringstream seen;
        seen << "black in the sky's band: " << sky * 100
             << "%, not black in the floor's band: " << floor * 100
             << "%, yellow text: " << (text ? describe(*text) : "none");
        return seen.str();
    }
    return "";
}

}  // namespace

void VantorelSession::SetUp() {
    x_ = std::make_unique<XServer>(SCREEN_WIDTH, SCREEN_HEIGHT);
    scratch_ = std::make_unique<TemporaryFolder>("vantorel-e2e");
    folder_ = scratch_->path();
    for (const char* name : ASSET_NAMES) {
        std::filesystem::copy_file(std::filesystem::path(VANTOREL_ASSETS) / name, assetPath(name));
    }
    std::filesystem::create_directories(E2E_SCREENSHOT_DIR);
}

void VantorelSession::TearDown() {
    program_.reset();
    x_.reset();
    scratch_.reset();
}

std::filesystem::path VantorelSession::assetPath(const std::string& name) const {
    return folder_ / name;
}

void VantorelSession::startProgram() {
    startProgram(VANTOREL_PROGRAM, folder_);
}

void VantorelSession::startProgram(const std::string& program,
                                   const std::filesystem::path& workingFolder,
                                   const std::vector<std::string>& arguments) {
    SpawnOptions options;
    options.argv = {program};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.workingDirectory = workingFolder.string();
    // As a user starts it: on this display, with SDL choosing its own driver.
    std::vector<std::string> environment =
        environmentWith("SDL_VIDEODRIVER", "", environmentWith("DISPLAY", x_->displayName()));
    environment = environmentWith("VANTOREL_DATA_DIR", "", environment);
    environment = environmentWith("XDG_DATA_HOME", (folder_ / "data-home").string(), environment);
    options.environment =
        environmentWith("XDG_DATA_DIRS", (folder_ / "data-dirs").string(), environment);
    options.stderrPath = (folder_ / "stderr.txt").string();
    program_ = std::make_unique<ChildProcess>(options);
}

::testing::AssertionResult VantorelSession::waitForFirstFrame() {
    const auto deadline = std::chrono::steady_clock::now() + seconds(20);
    while (!(window_ = x_->display().findWindow("Vantorel").value_or(0))) {
        if (!program_->running()) {
            return ::testing::AssertionFailure()
                   << "the program ended with " << describe(*program_->waitForExit(milliseconds(0)))
                   << " before its window appeared; stderr: " << programStderr();
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return ::testing::AssertionFailure() << "no window \"Vantorel\" appeared in 20 s";
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    return waitForPicture("first-frame", firstFrameUnmet, seconds(20));
}

std::optional<ExitStatus> VantorelSession::waitForExitClosingErrorBoxes(seconds timeout,
                                                                        int* boxesSeen) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<WindowId> lastBox;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const std::optional<ExitStatus> status = program_->waitForExit(milliseconds(50))) {
            return status;
        }
        // A box gets no focus of its own without a window manager.
        if (const std::optional<WindowId> box = x_->display().findWindow("Error")) {
            if (box != lastBox) {
                ++*boxesSeen;
                lastBox = box;
            }
            focus(*box);
            tapKey("Return");
        }
    }
    return std::nullopt;
}

std::optional<Rect> VantorelSession::windowArea() const {
    return x_->display().windowArea(window_);
}

::testing::AssertionResult VantorelSession::waitForWindowArea(const Rect& wanted,
                                                              milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<Rect> area = windowArea();
    while (!(area && *area == wanted) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(20));
        area = windowArea();
    }
    if (area && *area == wanted) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the window's client area is " << (area ? describe(*area) : "gone") << ", wanted "
           << describe(wanted);
}

std::filesystem::path VantorelSession::screenshotPath(const std::string& step) const {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", screenshotCount_);
    return std::filesystem::path(E2E_SCREENSHOT_DIR) /
           (currentTestName() + "-" + number + "-" + step + ".png");
}

Picture VantorelSession::screenshot(const std::string& step) {
    const Picture image = x_->display().capture(windowArea().value_or(Rect{}));
    ++screenshotCount_;
    image.writePng(screenshotPath(step).string());
    return image;
}

::testing::AssertionResult VantorelSession::waitForPicture(const std::string& step,
                                                           const PictureJudge& judge,
                                                           milliseconds timeout, Picture* seen) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Picture image;
    std::string unmet;
    do {
        image = x_->display().capture(windowArea().value_or(Rect{}));
        unmet = judge(image);
        if (!unmet.empty()) {
            std::this_thread::sleep_for(milliseconds(30));
        }
    } while (!unmet.empty() && std::chrono::steady_clock::now() < deadline);
    ++screenshotCount_;
    const std::string path = screenshotPath(step).string();
    image.writePng(path);
    if (seen != nullptr) {
        *seen = image;
    }
    if (unmet.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << step << ": " << unmet << " (after " << timeout.count()
                                         << " ms; screenshot " << path << ")";
}

void VantorelSession::xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ExitStatus status = runTool(argv, environmentWith("DISPLAY", x_->displayName()));
    if (!status.exited || status.code != 0) {
        ADD_FAILURE() << "xdotool " << arguments.front() << " failed with " << describe(status);
    }
}

void VantorelSession::tapKey(const std::string& key) {
    holdKey(key, milliseconds(400));
}

::testing::AssertionResult VantorelSession::pressUntil(const std::string& key,
                                                       const std::string& step,
                                                       const PictureJudge& judge,
                                                       milliseconds timeout) {
    xdotool({"keydown", key});
    ::testing::AssertionResult result = waitForPicture(step, judge, timeout);
    xdotool({"keyup", key});
    // Up long enough for a frame to see it so, or the next press would be no new press.
    std::this_thread::sleep_for(KEY_FRAME_TIME);
    return result;
}

void VantorelSession::holdKey(const std::string& key, milliseconds duration) {
    xdotool({"keydown", key});
    std::this_thread::sleep_for(duration);
    xdotool({"keyup", key});
}

void VantorelSession::moveMouse(int dx, int dy, int steps) {
    for (int step = 0; step < steps; ++step) {
        xdotool({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
        std::this_thread::sleep_for(milliseconds(20));
    }
}

void VantorelSession::focus(WindowId window) {
    xdotool({"windowfocus", std::to_string(window)});
}

std::string VantorelSession::programStderr() const {
    std::ifstream file(folder_ / "stderr.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
