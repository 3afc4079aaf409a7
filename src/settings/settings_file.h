// SPDX-License-Identifier: Zlib
#pragma once

// Where the settings file lives, reading it whole, and writing the user's changes into it.
// The file is the user's: it is written only when it was read whole and understood, and then
// only the changed values are (see updatedSettingsText).

#include <cstddef>
#include <string>

#include "settings/settings_format.h"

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

// Reads the file when it is a regular file of at most SETTINGS_FILE_LIMIT bytes of UTF-8 text.
SettingsFileText readSettingsFile(const std::string& path);

// Replaces the file with text in one step, so a reader sees the old file or the new one and
// never a part: the text goes to a new file in the same folder, which is flushed to the disk
// and renamed over the old one, and the folder is flushed after. A link is followed: its
// target is replaced, keeping the link. The file keeps its permissions (0600 for a new one);
// one that is read-only is left as it is. Missing folders are made, readable by the user alone
// (0700). Returns why it could not, or nothing.
std::string writeSettingsFile(const std::string& path, const std::string& text);

// Writes the settings that differ between before and after into the file as it is now, every
// other line kept; a file that is not there is made with every setting. A file that cannot be
// read or understood is left as it is. Returns why it was not written, or nothing.
std::string writeChangedSettings(const std::string& path, const Settings& before,
                                 const Settings& after);

// Removes the new files that writes left beside the file when their program was stopped
// before it could rename them; those a running write holds are left.
void removeStaleSettingsFiles(const std::string& path);
