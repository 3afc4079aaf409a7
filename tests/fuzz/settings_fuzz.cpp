// SPDX-License-Identifier: Zlib
// A settings file through the parser: every problem names a line of the text in a reason a
// terminal shows safely, every value read is in its range, the settings read are written as a
// text that reads back as itself, and a change written into the text reads back as that change.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings_file.h"
#include "settings/settings_format.h"

namespace {

bool printable(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            return false;
        }
    }
    return true;
}

bool inRange(const Settings& s) {
    return s.rotationSpeed > 0.0f && s.rotationSpeed <= 1.0f && s.mouseSensitivity >= 0.0f &&
           s.mouseSensitivity <= 1.0f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > SETTINGS_FILE_LIMIT) {
        return 0;  // the file reader refuses it unread
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParsedSettings parsed = parseSettings(text);
    int lines = 0;
    for (const char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    lines += !text.empty() && text.back() != '\n' ? 1 : 0;
    for (const SettingsProblem& problem : parsed.problems) {
        if (problem.line < 1 || problem.line > lines || !printable(problem.reason) ||
            problem.reason.size() > 160) {
            __builtin_trap();
        }
    }
    if (!inRange(parsed.settings)) {
        __builtin_trap();
    }
    const std::string written = formatSettings(parsed.settings);
    const ParsedSettings again = parseSettings(written);
    if (!again.problems.empty() || formatSettings(again.settings) != written) {
        __builtin_trap();
    }
    Settings changed = parsed.settings;
    changed.rotationSpeed = changed.rotationSpeed == 0.5f ? 0.25f : 0.5f;
    changed.invertMouse = !changed.invertMouse;
    const ParsedSettings updated =
        parseSettings(updatedSettingsText(text, parsed.settings, changed));
    if (formatSettings(updated.settings) != formatSettings(changed)) {
        __builtin_trap();
    }
    return 0;
}
