// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app.h"
#include "app/camera_report.h"
#include "app/program_fixture.h"
#include "app/remembered_settings.h"
#include "camera/camera.h"
#include "gfx/device.h"
#include "input/mouse.h"
#include "options/options.h"
#include "platform/journal.h"
#include "platform/scripted/script.h"
#include "settings/settings_format.h"
#include "temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Checks how settings pass between the settings file, the command line, the running program and a
// recorded journal. A test writes a file or leaves it out, loads it into programOptions, runs
// frames with scripted keys, and then compares the live camera and mouse values with what the file
// holds. Loading has to come before the run, which takes its starting values from the loaded
// settings. Two tests go further: one calls the saving functions directly with made-up times, and
// one records in a child process and replays in the parent.
std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every test has its own configuration folder, named by XDG_CONFIG_HOME.
class RememberedSettings : public ::testing::Test {
  protected:
    // The last argument replaces a value already set, so the settings of the user running the
    // tests are neither read nor written.
    void SetUp() override { setenv("XDG_CONFIG_HOME", config.path().c_str(), 1); }

    fs::path file() const { return config / "vantorel" / "settings.ini"; }

    void writeSettings(const std::string& text) const {
        // The temporary folder starts without the program's own subfolder, and opening a file does
        // not create one.
        fs::create_directories(file().parent_path());
        std::ofstream(file()) << text;
    }

    Settings settingsInFile() const {
        const ParsedSettings parsed = parseSettings(contentsOf(file()));
        // A file read here must parse without a complaint. EXPECT is used because ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_TRUE(parsed.problems.empty());
        return parsed.settings;
    }

    // Starts as main does, runs the frames with the key pressed in the one given, and closes.
    // Once a process: the program's state is global.
    void run(const ProgramOptions& commandLine, int frames = 0, int keyFrame = 0, BYTE key = 0) {
        programOptions = loadRememberedSettings(commandLine);
        runFrames(frames, [=](int frame) {
            // Keys are cleared before each frame, so the chosen key is down for one frame. Frames
            // count from 1, so the default keyFrame of 0 presses nothing.
            script().keys = {};
            if (frame == keyFrame) {
                pressKey(key);
            }
        });
    }

    TemporaryFolder config{"settings"};
};

TEST_F(RememberedSettings, WithoutAFileTheRunStartsAsAlwaysAndWritesNothing) {
    ::testing::internal::CaptureStderr();
    run({}, 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(camera.getRotationSpeed(), 0.3f);
    EXPECT_EQ(Mouse::instance().weightModifier(), 0.2f);
    EXPECT_TRUE(Mouse::instance().smoothingEnabled());
    EXPECT_FALSE(programOptions.invertMouse);
    EXPECT_FALSE(fullScreen);
    // Even the folder must be absent, since a run without changes has nothing to save.
    EXPECT_FALSE(fs::exists(config / "vantorel"));
}

// The file's settings start the run, a bad line is named and skipped, a key's change is
// written with the others, and what the command line asked stays its run's alone.
TEST_F(RememberedSettings, TheFileStartsTheRunAndAChangeIsWrittenBack) {
    writeSettings(
        "rotation_speed = 0.5\nmouse_sensitivity = 0.6\nmouse_smoothing = false\n"
        "full_screen = true\nspeed = 2\n");
    ProgramOptions commandLine;
    commandLine.invertMouse = true;
    ::testing::internal::CaptureStderr();
    run(commandLine, 3, 2, DIK_PERIOD);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Vantorel: " + file().string() + ":5: warning: unknown setting 'speed'; ignored\n");

    EXPECT_EQ(camera.getRotationSpeed(), 0.5f);
    EXPECT_FALSE(Mouse::instance().smoothingEnabled());
    EXPECT_TRUE(fullScreen);
    EXPECT_TRUE(programOptions.invertMouse);
    EXPECT_EQ(contentsOf(file()),
              "rotation_speed = 0.5\nmouse_sensitivity = 0.7\nmouse_smoothing = false\n"
              "full_screen = true\nspeed = 2\n");
}

// The window size, vertical sync and the frame-rate cap from the file, each unless the command
// line gives its own; the file keeps them through a write.
TEST_F(RememberedSettings, WindowSizeVerticalSyncAndFrameRateCapComeFromTheFileUnlessGiven) {
    writeSettings("window_size = 1024x768\nvertical_sync = true\nmax_fps = 30\n");
    ProgramOptions none;
    programOptions = loadRememberedSettings(none);
    EXPECT_EQ(programOptions.windowWidth, 1024);
    EXPECT_EQ(programOptions.windowHeight, 768);
    EXPECT_TRUE(programOptions.verticalSync);
    EXPECT_EQ(programOptions.maxFramesPerSecond, 30);

    ProgramOptions given;
    given.windowWidth = 800;
    given.windowHeight = 600;
    given.maxFramesPerSecond = 500;
    run(given, 3, 2, DIK_M);
    EXPECT_EQ(clientWidth, 800);
    EXPECT_EQ(clientHeight, 600);
    EXPECT_TRUE(enableVerticalSync);
    EXPECT_EQ(programOptions.maxFramesPerSecond, 500);
    const Settings saved = settingsInFile();
    EXPECT_FALSE(saved.mouseSmoothing);
    EXPECT_EQ(saved.windowWidth, 1024);
    EXPECT_EQ(saved.windowHeight, 768);
    EXPECT_TRUE(saved.verticalSync);
    EXPECT_EQ(saved.maxFramesPerSecond, 30);
}

// Full screen from the command line is left by Alt+Enter: the file, which said window, is
// already right and stays untouched.
TEST_F(RememberedSettings, UndoingTheCommandLinesChangeWritesNothing) {
    // The comment line makes the comparison stricter than one of values: a rewrite that dropped it
    // would show even with the same setting.
    writeSettings("# kept as it is\nfull_screen = false\n");
    ProgramOptions commandLine;
    commandLine.fullScreen = true;
    programOptions = loadRememberedSettings(commandLine);
    runFrames(3, [](int frame) {
        script().keys = {};
        if (frame == 2) {
            // Both keys must be down in the same frame to switch the mode, which is why this test
            // does not use run with its single key.
            pressKey(DIK_LMENU);
            pressKey(DIK_RETURN);
        }
    });
    EXPECT_FALSE(fullScreen);
    EXPECT_EQ(contentsOf(file()), "# kept as it is\nfull_screen = false\n");
}

TEST_F(RememberedSettings, DefaultsIgnoreTheFileAndLeaveIt) {
    const std::string remembered = "rotation_speed = 0.9\ninvert_mouse = true\n";
    writeSettings(remembered);
    ProgramOptions commandLine;
    commandLine.defaults = true;
    run(commandLine, 3);
    EXPECT_EQ(camera.getRotationSpeed(), 0.3f);
    EXPECT_FALSE(programOptions.invertMouse);
    EXPECT_EQ(contentsOf(file()), remembered);
}

TEST_F(RememberedSettings, AChangeAfterDefaultsWritesThatChangeAlone) {
    writeSettings("rotation_speed = 0.9\ninvert_mouse = true\n");
    ProgramOptions commandLine;
    commandLine.defaults = true;
    run(commandLine, 3, 2, DIK_M);
    EXPECT_EQ(contentsOf(file()),
              "rotation_speed = 0.9\ninvert_mouse = true\nmouse_smoothing = false\n");
}

// A file that is there but cannot be used is named once, with what that means for the run's
// changes, and stays as it is.
TEST_F(RememberedSettings, AFileThatCannotBeReadIsNamedOnceAndNeverWritten) {
    fs::create_directories(file());
    ::testing::internal::CaptureStderr();
    run({}, 3, 2, DIK_M);
    saveSettingsAtExit();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Vantorel: " + file().string() +
                  ": warning: is not a regular file; the default settings are used, and changes "
                  "to them are not saved\n");
    EXPECT_TRUE(fs::is_directory(file()));
    EXPECT_TRUE(fs::is_empty(file()));
}

// A flood of bad lines names the first of them and counts the rest.
TEST_F(RememberedSettings, AtMostTwentyWarningsAFileThenTheCountOfTheRest) {
    std::string text;
    for (int i = 0; i < 30000; ++i) {
        text += "x\n";
    }
    writeSettings(text + "rotation_speed = 0.5\n");
    ::testing::internal::CaptureStderr();
    run({});
    const std::string printed = ::testing::internal::GetCapturedStderr();
    const std::string prefix = "Vantorel: " + file().string();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 21) << printed.substr(0, 400);
    EXPECT_NE(printed.find(prefix + ":20: warning: not a 'name = value' line; ignored\n"),
              std::string::npos);
    EXPECT_EQ(printed.find(prefix + ":21: "), std::string::npos);
    EXPECT_TRUE(printed.ends_with(prefix + ": 29980 more warnings not shown\n")) << printed;
    EXPECT_EQ(camera.getRotationSpeed(), 0.5f);
}

// A change is written at once, the next within the second waits for the second to pass, and
// the last is written at exit.
TEST_F(RememberedSettings, WritesAtMostOnceASecondAndAtExit) {
    programOptions = loadRememberedSettings({});
    // WinMain is not run here, so the test puts the loaded settings into force itself before
    // changing any.
    applyRememberedSettings();
    const auto start = std::chrono::steady_clock::now();
    camera.setRotationSpeed(0.4f);
    saveChangedSettings(start);
    EXPECT_EQ(settingsInFile().rotationSpeed, 0.4f);
    camera.setRotationSpeed(0.5f);
    // At 999 ms the new speed is held back and the file keeps 0.4; the call at 1000 ms writes 0.5
    // although nothing has changed in between.
    saveChangedSettings(start + milliseconds(999));
    EXPECT_EQ(settingsInFile().rotationSpeed, 0.4f);
    saveChangedSettings(start + milliseconds(1000));
    EXPECT_EQ(settingsInFile().rotationSpeed, 0.5f);
    Mouse::instance().setWeightModifier(0.0f);
    // This is 500 ms after the last write, too early for another, so the change is left for the
    // save at exit.
    saveChangedSettings(start + milliseconds(1500));
    saveSettingsAtExit();
    EXPECT_EQ(settingsInFile().mouseSensitivity, 0.0f);
}

TEST_F(RememberedSettings, AFileThatCannotBeWrittenIsNamedOnceAndTheRunGoesOn) {
    // A plain file with the folder's name makes it impossible to create the folder, whatever
    // rights the tests run with.
    std::ofstream(config / "vantorel") << "a file where the folder belongs";
    ::testing::internal::CaptureStderr();
    programOptions = loadRememberedSettings({});
    runFrames(4, [](int frame) {
        script().keys = {};
        if (frame == 1 || frame == 3) {
            pressKey(DIK_COMMA);
        }
    });
    // Two presses of the comma key take the sensitivity from 0.2 to 0, so changes still act after
    // saving has failed.
    EXPECT_EQ(Mouse::instance().weightModifier(), 0.0f);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("Vantorel: cannot save the settings: "), 0u) << printed;
    EXPECT_NE(printed.find(file().string()), std::string::npos) << printed;
    // The one line break is the last character, so two changes and the exit together printed a
    // single message.
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
}

// The recorded run's settings travel in its journal: the replay starts from them whatever
// the replaying machine remembers, ends on the same camera, and leaves its file alone.
TEST_F(RememberedSettings, AReplayStartsFromTheRecordedSettingsAndWritesNone) {
    const std::string journal = (config / "run.vtj").string();
    const std::string report = (config / "run.camera").string();
    writeSettings("rotation_speed = 0.7\nmouse_smoothing = false\n");
    // The program's state is global and good for one run, so the recording is made in a child and
    // the parent stays fresh for the replay.
    const pid_t child = fork();
    if (child == 0) {
        std::string problem;
        if (!startJournalRecording(journal, problem)) {
            // _exit ends the child without running destructors or the rest of the test program, so
            // the folder it shares with the parent is not removed. Status 3 marks a recording that
            // could not start.
            _exit(3);
        }
        programOptions = loadRememberedSettings({});
        runFrames(40, [](int frame) {
            script().keys = {};
            // Sideways motion runs from -1 to 3 and the other axis from -3 to 3, so the camera
            // turns by varying amounts and a replay that slips by a frame is likely to end
            // elsewhere.
            script().mouseStates.push_back({frame % 5 - 1, 3 - frame % 7, 0, {}});
            if (frame == 20) {
                pressKey(DIK_EQUALS);
            }
        });
        finishJournalRecording();
        // The temporary stream is closed at the end of this statement, so the report is complete
        // on disk before _exit, which would not flush it.
        std::ofstream(report) << cameraReport();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(settingsInFile().rotationSpeed, 0.7f + 0.01f);

    const std::string remembered = "rotation_speed = 0.1\nmouse_sensitivity = 1\n";
    // These values differ from the recorded ones, so a replay that took its start from the file
    // would end with another speed.
    writeSettings(remembered);
    std::string problem;
    ASSERT_TRUE(startJournalReplay(journal, false, problem)) << problem;
    ProgramOptions commandLine;
    commandLine.replayJournal = journal;
    programOptions = loadRememberedSettings(commandLine);
    // No frames or keys are scripted here: the journal supplies the input and the end of the run.
    EXPECT_EQ(runWinMain(), 0);
    EXPECT_EQ(cameraReport(), contentsOf(report));
    // The recorded start of 0.7 plus the replayed key press gives this speed, not the 0.1 in the
    // file.
    EXPECT_EQ(camera.getRotationSpeed(), 0.7f + 0.01f);
    EXPECT_EQ(contentsOf(file()), remembered);
}

}  // namespace
