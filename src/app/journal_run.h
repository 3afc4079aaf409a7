// SPDX-License-Identifier: Zlib
#pragma once

// The recording and the replay the command line asks for, around the program's run.

#include "options/options.h"

// Opens the journals before any window: the replay's is read through first. False after one
// line on stderr naming the file and its problem.
bool startJournals(const ProgramOptions& options);

// Closes the recording, and when the run ended in a replay (the journal ran out, the recorded
// run closed, or the user closed the replay) prints the camera's final state on stdout.
// Returns the run's exit status; for a replay that a signal stopped, 1 instead of the camera.
int finishJournals(int exitStatus);
