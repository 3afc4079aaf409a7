// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app.h"
#include "app/camera_report.h"
#include "app/journal_run.h"
#include "app/program_fixture.h"
#include "app/remembered_settings.h"
#include "camera/camera.h"
#include "platform/journal.h"
#include "platform/journal/journal_format.h"
#include "platform/scripted/script.h"

namespace {

std::string temporaryPath(const std::string& name) {
    return ::testing::TempDir() + "vantorel-" + std::to_string(getpid()) + "-" + name;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Frames of uneven length; the mouse turns, W walks, Space switches to flight, the window
// loses and regains the focus after a long pause, and Escape closes the program.
void scriptSession(int frame) {
    Script& s = script();
    s.keys = {};
    s.counterStep = 4000 + (frame * 37) % 3000;
    if (frame % 3 == 0) {
        s.mouseStates.push_back({frame % 7 - 3, 5 - frame % 11, 0, {}});
    }
    if (frame >= 10 && frame < 120) {
        pressKey(DIK_W);
    }
    if (frame == 130) {
        pressKey(DIK_SPACE);
    }
    if (frame == 140) {
        s.post(WM_ACTIVATE, WA_INACTIVE);
        s.counter += 5'000'000;
        s.post(WM_ACTIVATE, WA_ACTIVE);
    }
    if (frame >= 150 && frame < 170) {
        pressKey(DIK_S);
    }
    if (frame == 200) {
        pressKey(DIK_ESCAPE);
    }
}

// Runs the scripted session in a process of its own, recording it to journal, and returns
// the camera it ended with.
std::string recordSession(const std::string& journal, int frames = 220,
                          void (*session)(int) = scriptSession) {
    const std::string report = journal + ".camera";
    const pid_t child = fork();
    if (child == 0) {
        std::string problem;
        if (!startJournalRecording(journal, problem)) {
            _exit(3);
        }
        script().counterFrequency = 1'000'000;
        const int status = runFrames(frames, session);
        finishJournalRecording();
        writeFile(report, cameraReport() + "frames drawn " +
                              std::to_string(countCalls("device.Present(null, null, null, null)")) +
                              "\n");
        _exit(status);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return readFile(report);
}

// Starts a replay in this process, with a clock and devices that would give other results.
void startReplay(const std::string& journal, bool thenLive = false) {
    std::string problem;
    EXPECT_TRUE(startJournalReplay(journal, thenLive, problem)) << problem;
    // As the program starts: the settings come next, from the journal.
    ProgramOptions options;
    options.replayJournal = journal;
    programOptions = loadRememberedSettings(options);
    script().counterFrequency = 3;
    script().counterStep = 1;
    pressKey(DIK_D);
}

int replay(const std::string& journal, bool thenLive = false) {
    startReplay(journal, thenLive);
    return runWinMain();
}

}  // namespace

TEST(JournalRun, AReplayEndsWithTheCameraOfTheRecordedRun) {
    const std::string journal = temporaryPath("session.vtj");
    const std::string recorded = recordSession(journal);
    ASSERT_NE(recorded.find("camera behaviour Flight\nframes drawn 199"), std::string::npos)
        << recorded;

    EXPECT_EQ(replay(journal), 0);
    EXPECT_EQ(journalReplayState(), ReplayState::ended);
    // The same frames ran, and the camera went the same way.
    EXPECT_EQ(cameraReport() + "frames drawn " +
                  std::to_string(countCalls("device.Present(null, null, null, null)")) + "\n",
              recorded);
}

// A controller plugged into the second slot walks, looks and switches to flight, and is pulled
// out again; the replay takes it from the journal, whatever controller the replaying machine
// has in which slot.
TEST(JournalRun, AControllerReplaysAsItWasPluggedInAndOut) {
    const std::string journal = temporaryPath("controller.vtj");
    const std::string recorded = recordSession(journal, 120, [](int frame) {
        Script& s = script();
        s.counterStep = 4000 + (frame * 37) % 3000;
        if (frame == 10) {
            s.gamepads[1] = XINPUT_GAMEPAD{0, 0, 0, 3000, 32767, 20000, -9000};
        }
        if (frame == 40) {
            s.gamepads[1]->wButtons = XINPUT_GAMEPAD_A;
        }
        if (frame == 80) {
            s.gamepads[1].reset();
        }
        if (frame == 110) {
            pressKey(DIK_ESCAPE);
        }
    });
    ASSERT_NE(recorded.find("camera behaviour Flight"), std::string::npos) << recorded;

    script().gamepads[0] = XINPUT_GAMEPAD{XINPUT_GAMEPAD_Y, 0, 0, -32768, -32768, 0, 0};
    EXPECT_EQ(replay(journal), 0);
    EXPECT_EQ(cameraReport() + "frames drawn " +
                  std::to_string(countCalls("device.Present(null, null, null, null)")) + "\n",
              recorded);
}

TEST(JournalRun, ARecordingOnDiskAlwaysEndsWithAWholePass) {
    const std::string journal = temporaryPath("running.vtj");
    std::string problem;
    ASSERT_TRUE(startJournalRecording(journal, problem)) << problem;
    journal::Scan midway;
    runFrames(60, [&](int frame) {
        if (frame == 50) {
            std::ifstream in(journal, std::ios::binary);
            midway = journal::scan(in);
        }
    });
    EXPECT_TRUE(midway.valid) << midway.problem;
    EXPECT_FALSE(midway.closed);
    // The pass that activated the window, and the passes of frames 1 to 48.
    EXPECT_EQ(midway.passes, 49u);
}

TEST(JournalRun, AStoppedRecordingReplaysItsPassesAndThenTheLiveInputGoesOn) {
    const std::string journal = temporaryPath("stopped.vtj");
    const std::string whole = temporaryPath("whole.vtj");
    const std::string recorded = recordSession(whole);
    // What a kill leaves: the passes up to the one that pressed Space, without the end.
    std::string bytes = readFile(whole);
    std::istringstream in(bytes);
    journal::Decoder decoder(in);
    std::string problem;
    ASSERT_TRUE(decoder.readHeader(problem));
    journal::Event event;
    for (int passes = 0; passes < 132 && decoder.next(event, problem);) {
        passes += event.kind == journal::Kind::passEnd ? 1 : 0;
    }
    writeFile(journal, bytes.substr(0, decoder.offset()));

    script().onQueueEmpty = [](int) {
        if (journalReplayState() == ReplayState::wentLive && script().emptyQueueCount > 300) {
            script().post(WM_CLOSE);
        }
    };
    EXPECT_EQ(replay(journal, true), 0);
    EXPECT_EQ(journalReplayState(), ReplayState::wentLive);
    // Flight, as the replay left it, then D held live yaws the camera away from the recorded
    // run's heading.
    EXPECT_EQ(camera.getBehavior(), Flight);
    EXPECT_EQ(recorded.find(cameraReport()), std::string::npos);
    EXPECT_GT(countCalls("device.Present(null, null, null, null)"), 200);
}

// The camera of a replay that a signal stopped is not the journal's: none is printed, and the
// run does not end as a success.
TEST(JournalRun, AReplayStoppedByASignalPrintsNoCameraAndFails) {
    const std::string journal = temporaryPath("stopped.vtj");
    recordSession(journal);
    startReplay(journal);
    script().onQueueEmpty = [](int frame) {
        if (frame == 50) {
            script().stopSignalled = true;
            script().post(WM_CLOSE);
        }
    };
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = finishJournals(runWinMain());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Vantorel: the replay was stopped by a signal; no camera is printed\n");
    EXPECT_EQ(status, 1);
    // Stopped well before the recorded run's 199 frames.
    EXPECT_LT(countCalls("device.Present(null, null, null, null)"), 60);
}

TEST(JournalRun, AJournalThatDoesNotFitTheProgramEndsItWithStatus2) {
    journal::Encoder e;
    e.header();
    e.message(true, WM_ACTIVATE, WA_ACTIVE, 0);
    e.passEnd();
    e.keys({});  // the first frame reads the counter's frequency first
    e.passEnd();
    const std::string journal = temporaryPath("unfit.vtj");
    writeFile(journal, e.bytes());
    EXPECT_EXIT(replay(journal), ::testing::ExitedWithCode(2),
                "^Vantorel: the journal .*unfit.vtj does not fit this program: it holds a "
                "keyboard read where the program reads the counter's frequency\n$");
}

TEST(JournalRun, FilesThatCannotBeUsedAreRefusedWithTheirReason) {
    const std::string directory = ::testing::TempDir();
    std::string problem;
    EXPECT_FALSE(startJournalReplay(directory, false, problem));
    EXPECT_EQ(problem, "cannot replay " + directory + ": it is not a regular file");
    EXPECT_FALSE(startJournalReplay("/nonexistent/a.vtj", false, problem));
    EXPECT_EQ(problem, "cannot replay /nonexistent/a.vtj: No such file or directory");
    journal::Encoder headerOnly;
    headerOnly.header();
    journal::Encoder closedBeforeAFrame;
    closedBeforeAFrame.header();
    closedBeforeAFrame.settings("rotation_speed = 0.5\n");
    closedBeforeAFrame.end();
    for (journal::Encoder* noFrame : {&headerOnly, &closedBeforeAFrame}) {
        const std::string journal = temporaryPath("no-frame.vtj");
        writeFile(journal, noFrame->bytes());
        EXPECT_FALSE(startJournalReplay(journal, false, problem));
        EXPECT_EQ(problem, "cannot replay " + journal + ": it holds no frame");
    }
    EXPECT_FALSE(startJournalRecording("/nonexistent/a.vtj", problem));
    EXPECT_EQ(problem, "cannot make the journal /nonexistent/a.vtj: No such file or directory");
}

// A disk that takes nothing more, here a file size limit of 0: the journal's start fails at its
// header and leaves no empty file behind.
TEST(JournalRun, ARecordingThatCannotBeWrittenLeavesNoFile) {
    const std::string journal = temporaryPath("full-disk.vtj");
    const pid_t child = fork();
    if (child == 0) {
        const rlimit nothing = {0, 0};
        setrlimit(RLIMIT_FSIZE, &nothing);
        std::string problem;
        const bool started = startJournalRecording(journal, problem);
        const bool named = problem == "cannot write the journal " + journal + ": File too large";
        _exit(!started && named ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::exists(journal));
}

// A disk that fills while the run records: the pass that did not fit is cut off again, so the
// journal holds the passes before it and replays.
TEST(JournalRun, ARecordingStoppedByAFullDiskKeepsItsWholePasses) {
    const std::string journal = temporaryPath("filled-disk.vtj");
    const pid_t child = fork();
    if (child == 0) {
        std::string problem;
        const bool started = startJournalRecording(journal, problem);
        const rlimit room = {300, 300};
        setrlimit(RLIMIT_FSIZE, &room);
        runFrames(60);
        _exit(started ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(journal, std::ios::binary);
    const journal::Scan kept = journal::scan(in);
    EXPECT_TRUE(kept.valid) << kept.problem;
    EXPECT_GT(kept.passes, 0u);
    EXPECT_LE(std::filesystem::file_size(journal), 300u);
}

// Journals recorded from real input on the native backend, each with the camera its native
// replay printed beside it: the scripted backend, with its own clock, screen and devices,
// replays each to the same camera bit for bit.
TEST(JournalRun, NativeJournalsReplayHereToTheCameraTheyEndedWithThere) {
    int journals = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VANTOREL_JOURNALS_DIR)) {
        if (entry.path().extension() != ".vtj") {
            continue;
        }
        ++journals;
        const std::string report = temporaryPath(entry.path().stem().string() + ".camera");
        const pid_t child = fork();
        if (child == 0) {
            const int status = replay(entry.path().string());
            writeFile(report, cameraReport());
            _exit(status);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << entry.path();
        std::filesystem::path expected = entry.path();
        expected.replace_extension(".camera");
        EXPECT_EQ(readFile(report), readFile(expected.string())) << entry.path();
    }
    EXPECT_GT(journals, 0);
}
