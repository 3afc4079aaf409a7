// SPDX-License-Identifier: Zlib
#pragma once

// Where the settings file lives, and reading and writing it whole.

#include <cstddef>
#include <string>

// A larger file is not a settings file this program wrote, and is not read.
inline constexpr std::size_t SETTINGS_FILE_LIMIT = std::size_t{64} * 1024;

// vantorel/settings.ini under $XDG_CONFIG_HOME, or under ~/.config when that is unset, empty
// or not an absolute path (a relative one is ignored, as the base directory rules say).
// Empty when neither names an absolute folder.
std::string settingsFilePath(const char* xdgConfigHome, const char* home);

struct SettingsFileText {
    bool found = false;  // false for a file that is not there: no problem then
    std::string text;
    std::string problem;  // why a file that is there cannot be read
};

// Reads the file when it is a regular file of at most SETTINGS_FILE_LIMIT bytes.
SettingsFileText readSettingsFile(const std::string& path);

// Replaces the file with text in one step, so a reader sees the old file or the new one and
// never a part: the text goes to a new file in the same folder, which is renamed over the old
// one. Missing folders are made, readable by the user alone (0700). Returns why it could not,
// or nothing.
std::string writeSettingsFile(const std::string& path, const std::string& text);
