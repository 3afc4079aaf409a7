// SPDX-License-Identifier: Zlib
#pragma once

// The settings the program remembers between runs, and their file's text: one "name = value"
// per line, blank lines and lines starting with '#' or ';' ignored, a UTF-8 byte order mark
// read past. docs/settings.md gives the names and the values each takes.

#include <string>
#include <string_view>
#include <vector>

// What a run starts from when nothing is remembered: the program's own start values.
struct Settings {
    float rotationSpeed = 0.3f;     // degrees of turn per unit of mouse motion, above 0 to 1
    float mouseSensitivity = 0.2f;  // the smoothing filter's weight modifier, 0 to 1
    bool mouseSmoothing = true;
    bool invertMouse = false;
    bool fullScreen = false;
    // The window's inside in pixels, each side 1 to MOST_WINDOW_SIDE; 0 x 0: half the screen.
    int windowWidth = 0;
    int windowHeight = 0;
    bool verticalSync = false;
    int maxFramesPerSecond = 0;  // 1 to MOST_FRAMES_PER_SECOND; 0: no cap

    // The largest window side and frame-rate cap a file may give.
    static constexpr int MOST_WINDOW_SIDE = 16384;
    static constexpr int MOST_FRAMES_PER_SECOND = 1000;

    bool operator==(const Settings&) const = default;
};

// A line that could not be used; its setting keeps the value it had before that line.
struct SettingsProblem {
    int line = 0;  // counted from 1
    std::string reason;
};

struct ParsedSettings {
    Settings settings;
    std::vector<SettingsProblem> problems;
};

// Reads every line it can; a problem never stops the lines after it.
ParsedSettings parseSettings(std::string_view text);

// The whole file for these settings, every setting written out, numbers in the shortest text
// that keeps them to a float's six certain digits; parseSettings gives back the values of that
// text, and formatting those gives the same text.
std::string formatSettings(const Settings& settings);

// The file's text with the settings whose written value differs between before and after set
// to after's, as `git config` does: each on the line that reading the text uses for it (its
// value replaced, the rest of the line kept), or on a line added at the end. Every other line
// stays as it was and where it was: comments, unknown and bad lines, a second line for a
// setting, the byte order mark and the line ends.
std::string updatedSettingsText(std::string_view text, const Settings& before,
                                const Settings& after);
