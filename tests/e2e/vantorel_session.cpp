// SPDX-License-Identifier: Zlib
#include "vantorel_session.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "picture_measures.h"
#include "waiting.h"

namespace {

// A frame that was being drawn when an input came may have read the input before it: the
// frame after it has surely read it.
constexpr long FRAMES_TO_READ_INPUT = 2;

// SetUp copies exactly these files into the test's own folder, so a test may delete or damage its
// copies without touching the originals. An asset the program newly needs has to be added here
// too, or it will not be in the folder the program starts in.
const char* const ASSET_NAMES[] = {"wood_color_map.jpg", "wood_normal_map.jpg",
                                   "normal_mapping.fx"};

// Parameterised tests have slashes in their names, which would be taken for subfolders once the
// name is part of a path: Journals/GoldenPictures.X/walking becomes
// Journals_GoldenPictures.X_walking. Call it only while a test is running, as gtest has no current
// test at other times.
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
    // Answered first, so that no share is taken of a band without pixels.
    if (image.width() == 0) {
        return "no pixels";
    }
    // The sky is measured in the right half only, to leave out the yellow statistics at the top
    // left. In an 800 x 600 picture the sky's band is columns 400 to 799 of rows 0 to 149, and the
    // floor's is the full width of rows 450 to 599.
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

// The screen's size is read here, so a fixture that wants another one must set it before SetUp
// runs. The scratch folder has to exist before the copying, because assetPath builds on folder_.
void VantorelSession::SetUp() {
    x_ = std::make_unique<XServer>(screenWidth_, screenHeight_);
    scratch_ = std::make_unique<TemporaryFolder>("vantorel-e2e");
    folder_ = scratch_->path();
    for (const char* name : ASSET_NAMES) {
        std::filesystem::copy_file(std::filesystem::path(VANTOREL_ASSETS) / name, assetPath(name));
    }
    std::filesystem::create_directories(E2E_SCREENSHOT_DIR);
}

// The program goes first, since it draws on the server's display and works and writes its output
// in the scratch folder. Resetting an empty pointer does nothing, so a test that started no
// program ends the same way.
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
    // The data folders lie inside the test's folder, so assets installed on the machine cannot
    // stand in for one that a test has removed.
    environment = environmentWith("XDG_DATA_HOME", (folder_ / "data-home").string(), environment);
    // Remembered settings of its own: a run that goes full screen or changes a speed leaves
    // them to no other test, nor to the user running the tests.
    environment =
        environmentWith("XDG_CONFIG_HOME", (folder_ / "config-home").string(), environment);
    environment = environmentWith("XDG_DATA_DIRS", (folder_ / "data-dirs").string(), environment);
    // Applied last, so that a test's own changes win over the settings above.
    for (const auto& [name, value] : environmentChanges_) {
        environment = environmentWith(name, value, environment);
    }
    options.environment = environment;
    options.stdoutPath = (folder_ / "stdout.txt").string();
    options.stderrPath = (folder_ / "stderr.txt").string();
    program_ = std::make_unique<ChildProcess>(options);
}

::testing::AssertionResult VantorelSession::waitForFirstFrame() {
    std::optional<ExitStatus> ended;
    const ::testing::AssertionResult shown = waitFor("the window \"Vantorel\"", [&] {
        window_ = x_->display().findWindow("Vantorel").value_or(0);
        // While there is no window, a look at the process that does not block lets a program that
        // died at start-up end the wait at once, with its exit status, instead of using up the
        // time limit.
        ended = window_ == 0 ? program_->waitForExit(milliseconds(0)) : std::nullopt;
        return window_ != 0 || ended;
    });
    // Checked before the wait's own result, because the wait also succeeds when the program has
    // ended.
    if (ended) {
        return ::testing::AssertionFailure()
               << "the program ended with " << describe(*ended)
               << " before its window appeared; stderr: " << programStderr();
    }
    if (!shown) {
        return shown;
    }
    // The waits for frames read this window's count, so a test calls waitForFirstFrame before it
    // waits for frames, taps keys or moves the mouse.
    x_->display().countFramesOf(window_);
    return waitForPicture("first-frame", firstFrameUnmet);
}

std::optional<ExitStatus> VantorelSession::waitForExitClosingErrorBoxes(int* boxesSeen) {
    // One box is usually found by several polls and must count once: windows A, A, B add 2. The
    // count is added to the caller's variable, which therefore has to start at 0.
    std::optional<WindowId> lastBox;
    std::optional<ExitStatus> status;
    EXPECT_TRUE(waitFor("the program's end", [&] {
        // The assignment is intended: it keeps the exit status for the return below. When the time
        // runs out it stays empty, and the caller gets no status besides the failure recorded
        // here.
        if ((status = program_->waitForExit(milliseconds(0)))) {
            return true;
        }
        // A box gets no focus of its own without a window manager.
        if (const std::optional<WindowId> box = x_->display().findWindow("Error")) {
            if (box != lastBox) {
                ++*boxesSeen;
                lastBox = box;
            }
            // Pressed at each poll that finds a box, not just for a new one, so a key press that
            // got lost is made again.
            pressReturnIn(*box);
        }
        return false;
    }));
    return status;
}

// The box stays on the screen until the program has read the key: the loop above may find it
// again after pressing, and it may close between being found and being pressed. A press that
// fails only counts when the box is still there.
void VantorelSession::pressReturnIn(WindowId box) {
    // The free function hands back its result, whereas the member of the same name would record a
    // failure at once, even for a box that had just closed.
    const ::testing::AssertionResult pressed =
        ::xdotool(x_->displayName(), {"windowfocus", std::to_string(box), "key", "Return"});
    if (!pressed && x_->display().isViewable(box)) {
        ADD_FAILURE() << pressed.message();
    }
}

std::optional<Rect> VantorelSession::windowArea() const {
    return x_->display().windowArea(window_);
}

::testing::AssertionResult VantorelSession::waitForWindowArea(const Rect& wanted) {
    return waitUntil("a client area of " + describe(wanted), [this, &wanted]() -> std::string {
        const std::optional<Rect> area = windowArea();
        return area && *area == wanted ? "" : area ? describe(*area) : "no window";
    });
}

::testing::AssertionResult VantorelSession::waitForFrames(long count) {
    // The goal is fixed at the call: with 57 frames shown, a count of 2 waits for the 59th. The
    // first of them may have been begun before the call.
    const long wanted = x_->display().framesShown() + count;
    return waitUntil(std::to_string(count) + " more frames of the window", [&]() -> std::string {
        const long shown = x_->display().framesShown();
        return shown >= wanted ? "" : std::to_string(wanted - shown) + " still to come";
    });
}

::testing::AssertionResult VantorelSession::waitForFramesToStop(
    const std::string& what, std::chrono::steady_clock::duration quiet) {
    long seen = x_->display().framesShown();
    auto since = std::chrono::steady_clock::now();
    return waitFor(what, [&] {
        const long now = x_->display().framesShown();
        // Each change restarts the quiet span, so success means that the count stood still for all
        // of it. The span begins at the call at the earliest, never before.
        if (now != seen) {
            seen = now;
            since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since >= quiet;
    });
}

::testing::AssertionResult VantorelSession::measureDrawing(long frames, DrawingUse& drawing) {
    const auto start = std::chrono::steady_clock::now();
    const double before = program_->cpuSeconds();
    ::testing::AssertionResult drawn = waitForFrames(frames);
    // Filled in even when the frames did not all come, so check the result before using the
    // figures.
    drawing = {frames, std::chrono::steady_clock::now() - start, program_->cpuSeconds() - before};
    return drawn;
}

::testing::AssertionResult VantorelSession::usesLittleProcessorBesides(const DrawingUse& drawing) {
    const double before = program_->cpuSeconds();
    // A measuring span, not a wait for an event: the processor time is what is judged.
    std::this_thread::sleep_for(drawing.span);
    // The sleep lasts as long as the drawing did, so the two processor times compare directly.
    // After 2 s of processor while drawing, less than 0.2 s passes and exactly 0.2 s fails.
    const double used = program_->cpuSeconds() - before;
    auto result =
        used < drawing.seconds / 10 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    return result << "used " << used << " s of processor, " << drawing.seconds
                  << " s while drawing, each over "
                  << std::chrono::duration<double>(drawing.span).count() << " s";
}

// Uses the count as it stands. The methods that take pictures raise it first, so their first file
// is numbered 01, and the two digits keep the files in the order of the steps.
std::filesystem::path VantorelSession::screenshotPath(const std::string& step) const {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", screenshotCount_);
    return std::filesystem::path(E2E_SCREENSHOT_DIR) /
           (currentTestName() + "-" + number + "-" + step + ".png");
}

Picture VantorelSession::screenshot(const std::string& step) {
    Picture image = x_->display().capture(windowArea().value_or(Rect{}));
    ++screenshotCount_;
    image.writePng(screenshotPath(step).string());
    return image;
}

::testing::AssertionResult VantorelSession::waitForPicture(const std::string& step,
                                                           const PictureJudge& judge,
                                                           Picture* seen) {
    // Declared outside the polling so that the picture saved and handed back is the very one
    // judged last, not a later capture that might look different.
    Picture image;
    ::testing::AssertionResult result = waitUntil("the picture " + step, [&] {
        image = x_->display().capture(windowArea().value_or(Rect{}));
        return judge(image);
    });
    // Once per wait, not per poll. The picture is written whether or not it was accepted, and a
    // failure names its file.
    ++screenshotCount_;
    const std::string path = screenshotPath(step).string();
    image.writePng(path);
    if (seen != nullptr) {
        *seen = image;
    }
    if (!result) {
        result << " (screenshot " << path << ")";
    }
    return result;
}

void VantorelSession::xdotool(const std::vector<std::string>& arguments) {
    EXPECT_TRUE(::xdotool(x_->displayName(), arguments));
}

void VantorelSession::tapKeys(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        xdotool({"keydown", key});
    }
    // The keys stay down until a frame has surely read them; released sooner, a tap could fall
    // between two frames' reads. They come up in reverse order, so a modifier named first is held
    // around the key it modifies.
    EXPECT_TRUE(waitForFrames(FRAMES_TO_READ_INPUT)) << "with the keys down";
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        xdotool({"keyup", *key});
    }
    // Without this wait, a second tap of the same key could begin before any frame saw it up, and
    // the two would look like one long press.
    EXPECT_TRUE(waitForFrames(FRAMES_TO_READ_INPUT)) << "with the keys up";
}

::testing::AssertionResult VantorelSession::pressUntil(const std::string& key,
                                                       const std::string& step,
                                                       const PictureJudge& judge) {
    xdotool({"keydown", key});
    ::testing::AssertionResult result = waitForPicture(step, judge);
    // The result is kept rather than asserted, so the key is released even when the picture never
    // came and does not stay held for the steps that follow.
    xdotool({"keyup", key});
    EXPECT_TRUE(waitForFrames(FRAMES_TO_READ_INPUT)) << "with " << key << " up";
    return result;
}

void VantorelSession::moveMouse(int dx, int dy, int steps) {
    for (int step = 0; step < steps; ++step) {
        // The motion adds up over the steps: 10 units in 10 steps make 100. The two dashes end
        // xdotool's options, so a negative distance is not read as one.
        xdotool({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
        EXPECT_TRUE(waitForFrames(1)) << "after mouse step " << step;
    }
}

void VantorelSession::focus(WindowId window) {
    xdotool({"windowfocus", std::to_string(window)});
}

// Reads the file as it is now: from a running program, what it has written so far, and an empty
// string if the file cannot be opened.
std::string VantorelSession::programStderr() const {
    std::ifstream file(folder_ / "stderr.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string VantorelSession::programStdout() const {
    std::ifstream file(folder_ / "stdout.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
