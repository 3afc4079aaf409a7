// SPDX-License-Identifier: Zlib
#pragma once

// Recording and replay of a run. Everything the program reads from the outside passes through
// this layer's reads: the counter, the keyboard, mouse and game controller states, the foreground
// window and the messages taken from the queue. A recording writes each of them to a journal file
// as it happens, one pass of the message loop at a time, so a run that is killed keeps every pass
// before it. A replay hands the program the journal's values instead of the devices' and the
// clock's, so each frame computes what it computed when recorded, however fast the machine.
// Both may run at once: a replay that is recorded writes what it replayed.

#include <string>

// Starts writing a new journal at path (an existing file is replaced). False, with one line
// for the user in problem, when the file cannot be made or written (a full disk); no file is
// then left at path.
bool startJournalRecording(const std::string& path, std::string& problem);

// Reads the journal at path through and from now on takes every read from it. When it runs
// out, the program receives a close request, or with thenLive the reads go back to the devices
// and the clock. A close request of the user's also ends the replay. False, with one line for
// the user in problem, for a file that cannot be read, is not a whole journal of this build's
// format, or holds no frame.
bool startJournalReplay(const std::string& path, bool thenLive, std::string& problem);

// The settings the run starts from, as the text of their file, pass through here once, before
// the window is made: a recording keeps them, and a replay returns the journal's instead of
// live, or an empty text for a journal that holds none (it was made from the default settings).
std::string journalStartSettings(const std::string& live);

enum class ReplayState {
    none,       // no replay was started
    replaying,  // the journal still hands out the reads
    ended,      // the journal ran out, or a close request ended the replay
    wentLive,   // the journal ran out and the reads came from the devices again
};
ReplayState journalReplayState();

// Writes the journal's end record and closes it; the journal then tells a completed run from
// one that was stopped. Nothing happens when nothing is being recorded.
void finishJournalRecording();
