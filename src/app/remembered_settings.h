// SPDX-License-Identifier: Zlib
#pragma once

// The settings remembered between runs (rotation speed, mouse sensitivity and smoothing,
// inverted mouse, full screen, window size, vertical sync, frame-rate cap): read once at
// start, handed to the program, and written back whenever the user changes one. A replay starts
// from the settings its journal holds and writes nothing, so it neither depends on nor disturbs the
// settings of the machine it runs on.

#include <chrono>

#include "options/options.h"

// The options of this run with the remembered settings added: full screen, the inverted
// mouse and vertical sync when the settings ask and the command line did not, and the window
// size and the frame-rate cap when the command line gave none. The settings are read from the
// settings file (one line on stderr for each problem in it), from nowhere with --defaults, or
// from the journal being replayed; the journal being recorded keeps them. Call once, after the
// journals have started.
ProgramOptions loadRememberedSettings(const ProgramOptions& commandLine);

// Hands the rotation speed and the mouse's settings to the camera and the mouse, and takes the
// program's state as the one the user starts from; called once the scene is loaded.
void applyRememberedSettings();

// Once per pass of the message loop: writes the file when the user changed a setting, at
// most once a second; a change within the second waits for a later pass or the exit.
void saveChangedSettings(std::chrono::steady_clock::time_point now);

// At exit: writes a change that is still waiting.
void saveSettingsAtExit();
