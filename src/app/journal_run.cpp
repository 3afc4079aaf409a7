// SPDX-License-Identifier: Zlib
#include "app/journal_run.h"

#include <cstdio>
#include <string>

#include "app/camera_report.h"
#include "platform/journal.h"

// Starts the replay before the recording, stopping at the first that fails, and after the run
// closes the recording and prints the camera report if a replay was still going or had ended.
static bool refuse(const std::string& problem) {
    std::fprintf(stderr, "Vantorel: %s\n", problem.c_str());
    return false;
}

bool startJournals(const ProgramOptions& options) {
    std::string problem;
    // An empty name skips that journal; with both empty, nothing is opened and the start succeeds.
    if (!options.replayJournal.empty() &&
        !startJournalReplay(options.replayJournal, options.replayThenLive, problem)) {
        return refuse(problem);
    }
    if (!options.recordJournal.empty() && !startJournalRecording(options.recordJournal, problem)) {
        return refuse(problem);
    }
    return true;
}

int finishJournals(int exitStatus) {
    finishJournalRecording();
    const ReplayState replay = journalReplayState();
    if (replay == ReplayState::replaying || replay == ReplayState::ended) {
        std::fputs(cameraReport().c_str(), stdout);
        std::fflush(stdout);
    }
    return exitStatus;
}
