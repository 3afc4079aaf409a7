// SPDX-License-Identifier: Zlib
#include "app/remembered_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "camera/camera.h"
#include "input/mouse.h"
#include "platform/files.h"
#include "platform/journal.h"
#include "settings/settings_file.h"
#include "settings/settings_format.h"

namespace {

constexpr std::chrono::seconds WRITE_INTERVAL{1};
// The file takes what the command line takes.
static_assert(Settings::MOST_WINDOW_SIDE == MOST_WINDOW_SIDE);
static_assert(Settings::MOST_FRAMES_PER_SECOND == MOST_FRAMES_PER_SECOND);
// A damaged file names this many of its bad lines, then counts the rest in one line.
constexpr std::size_t WARNINGS_SHOWN = 20;

struct Remembered {
    std::string path;
    // A replay watches nothing and writes nothing; nor does a run whose file could not be read,
    // which stays the user's as it is.
    bool watching = false;
    Settings start;
    // What the file holds, and what it is to hold: the file's settings with the user's changes.
    Settings written;
    Settings wanted;
    // The program's state when last looked at: a setting counts as changed by the user only
    // when it differs from that, so a value the command line gave stays this run's alone.
    Settings seen;
    bool hasWritten = false;
    std::chrono::steady_clock::time_point lastWrite;
    bool warnedOnce = false;
};

Remembered& remembered() {
    static Remembered state;
    return state;
}

void warn(const std::string& text) {
    std::fprintf(stderr, "Vantorel: %s\n", text.c_str());
}

Settings parsedFrom(const std::string& text, const std::string& source) {
    const ParsedSettings parsed = parseSettings(text);
    const std::size_t shown = std::min(parsed.problems.size(), WARNINGS_SHOWN);
    for (std::size_t i = 0; i < shown; ++i) {
        const SettingsProblem& problem = parsed.problems[i];
        warn(source + ":" + std::to_string(problem.line) + ": warning: " + problem.reason);
    }
    if (const std::size_t rest = parsed.problems.size() - shown; rest > 0) {
        warn(source + ": " + std::to_string(rest) + " more warning" + (rest == 1 ? "" : "s") +
             " not shown");
    }
    return parsed.settings;
}

// The file's settings; false, after one warning, for a file that is there but cannot be used.
bool readFromFile(const std::string& path, Settings& settings) {
    settings = {};
    if (path.empty()) {
        return true;
    }
    const SettingsFileText file = readSettingsFile(path);
    if (!file.problem.empty()) {
        warn(path + ": warning: " + file.problem +
             "; the default settings are used, and changes to them are not saved");
        return false;
    }
    settings = parsedFrom(file.text, path);
    return true;
}

Settings programState() {
    const Mouse& mouse = Mouse::instance();
    return {
        .rotationSpeed = camera.getRotationSpeed(),
        .mouseSensitivity = mouse.weightModifier(),
        .mouseSmoothing = mouse.smoothingEnabled(),
        .invertMouse = programOptions.invertMouse,
        .fullScreen = fullScreen,
    };
}

// Suppose the file has full screen off but the snapshot found it on: while it stays on, the wanted
// value remains off. Switching it off still matches the file; switching it on again makes the
// wanted value on, which is then due for writing.
void takeChangesFrom(const Settings& now) {
    Remembered& r = remembered();
    const auto take = [&](auto field) {
        if (now.*field != r.seen.*field) {
            r.wanted.*field = now.*field;
        }
    };
    take(&Settings::rotationSpeed);
    take(&Settings::mouseSensitivity);
    take(&Settings::mouseSmoothing);
    take(&Settings::invertMouse);
    take(&Settings::fullScreen);
    r.seen = now;
}

// One warning a run: a file that cannot be written once will most likely not be the next time.
void write(std::chrono::steady_clock::time_point now) {
    Remembered& r = remembered();
    std::string problem = r.path.empty()
                              ? "neither XDG_CONFIG_HOME nor HOME names an absolute folder"
                              : writeChangedSettings(r.path, r.written, r.wanted);
    if (problem.empty()) {
        problem = keepFile(r.path.c_str());
    }
    if (!problem.empty() && !r.warnedOnce) {
        warn("cannot save the settings: " + problem);
        r.warnedOnce = true;
    }
    r.written = r.wanted;
    r.hasWritten = true;
    r.lastWrite = now;
}

}  // namespace

ProgramOptions loadRememberedSettings(const ProgramOptions& commandLine) {
    Remembered& r = remembered();
    const bool replaying = !commandLine.replayJournal.empty();
    const std::string path = settingsFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    Settings live;
    bool usable = true;
    if (!replaying) {
        // Where files do not outlast the run, the copy the backend kept is the file, which a
        // change with --defaults rewrites too.
        if (!path.empty()) {
            restoreKeptFile(path.c_str());
        }
        removeStaleSettingsFiles(path);
        usable = commandLine.defaults || readFromFile(path, live);
    }
    // A recorded run starts from the text its journal keeps, as its replay will.
    const std::string started = journalStartSettings(formatSettings(live));
    r.start = replaying ? parsedFrom(started, commandLine.replayJournal)
                        : parseSettings(started).settings;
    r.path = path;
    r.watching = !replaying && usable;
    r.written = r.wanted = r.start;

    ProgramOptions options = commandLine;
    options.fullScreen = options.fullScreen || r.start.fullScreen;
    options.invertMouse = options.invertMouse || r.start.invertMouse;
    options.verticalSync = options.verticalSync || r.start.verticalSync;
    if (options.windowWidth == 0) {
        options.windowWidth = r.start.windowWidth;
        options.windowHeight = r.start.windowHeight;
    }
    if (options.maxFramesPerSecond == 0) {
        options.maxFramesPerSecond = r.start.maxFramesPerSecond;
    }
    return options;
}

void applyRememberedSettings() {
    Remembered& r = remembered();
    camera.setRotationSpeed(r.start.rotationSpeed);
    Mouse& mouse = Mouse::instance();
    mouse.setWeightModifier(r.start.mouseSensitivity);
    mouse.setSmoothingEnabled(r.start.mouseSmoothing);
    // Taken after the setters, so their effect is part of the baseline and not a user change.
    r.seen = programState();
}

void saveChangedSettings(std::chrono::steady_clock::time_point now) {
    Remembered& r = remembered();
    if (!r.watching) {
        return;
    }
    takeChangesFrom(programState());
    // The first write goes out at once. After one at 10.0 s, a change at 10.4 s waits for a pass
    // at 11.0 s or later, and is dropped if undone before then.
    if (r.wanted != r.written && (!r.hasWritten || now - r.lastWrite >= WRITE_INTERVAL)) {
        write(now);
    }
}

void saveSettingsAtExit() {
    Remembered& r = remembered();
    if (!r.watching) {
        return;
    }
    takeChangesFrom(programState());
    // The interval is ignored here.
    if (r.wanted != r.written) {
        write(std::chrono::steady_clock::now());
    }
}
