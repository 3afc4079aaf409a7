// SPDX-License-Identifier: Zlib
#pragma once

// The program's command line: what the user asked for, how it is read, and the help text.

#include <string>
#include <vector>

// A frame to save as a picture: the frame-th frame drawn, counted from 1, into file.
struct FrameScreenshot {
    unsigned long frame = 0;
    std::string file;
};

// What the options ask of this run. Without options every field keeps its default, and the
// program behaves as it always has. An option is a field here and one entry in the table of
// options.cpp, which gives its name, its value's name, its help line and how it is stored.
struct ProgramOptions {
    bool fullScreen = false;
    bool invertMouse = false;
    // Start from the default settings, not from the remembered ones.
    bool defaults = false;
    // The one folder the assets are read from; empty: the usual search.
    std::string dataDir;
    // Record the run into this journal, replay this one, and after the replay go on live.
    std::string recordJournal;
    std::string replayJournal;
    bool replayThenLive = false;
    // Time this many frames after the warm-up ones, print the figures and exit; 0: run as usual.
    int benchmarkFrames = 0;
    int warmupFrames = 60;
    // Frames to save as PNG pictures, in the order given.
    std::vector<FrameScreenshot> screenshots;
    // The window's client area in pixels; 0 x 0: half the screen in each direction.
    int windowWidth = 0;
    int windowHeight = 0;
    // Present each frame at the display's retrace instead of at once.
    bool verticalSync = false;
    // Frames drawn a second at most, sleeping between them; 0: as many as the display takes.
    int maxFramesPerSecond = 0;
};

// The sides --window and the settings file accept, in pixels.
inline constexpr int MOST_WINDOW_SIDE = 16384;
// The frame rates --max-fps and the settings file accept.
inline constexpr int MOST_FRAMES_PER_SECOND = 1000;

// The options of this run, set by the entry point before the program starts.
extern ProgramOptions programOptions;

enum class CommandLineAction {
    Run,          // start the program with the options
    ShowHelp,     // print usageText() on stdout and exit 0
    ShowVersion,  // print versionText() on stdout and exit 0
    Reject,       // print the problem and where help is on stderr and exit 2
};

struct CommandLine {
    CommandLineAction action = CommandLineAction::Run;
    ProgramOptions options;
    // One line naming the option or argument that was refused, for Reject.
    std::string problem;
};

// Reads GNU-style options (long options may be abbreviated while unambiguous, take their
// value as "--name=value" or as the next word, and "--" ends them). The first --help or
// --version wins over what follows; the first problem rejects the whole line. argv's words
// may be reordered, as getopt_long does.
CommandLine parseCommandLine(int argc, char* argv[]);

// Prints what the action asks for and returns the exit status; only for actions other than
// Run.
int reportCommandLine(const CommandLine& commandLine);

std::string usageText();
std::string versionText();
