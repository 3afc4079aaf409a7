// SPDX-License-Identifier: Zlib
#include "app/remembered_settings.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "camera/camera.h"
#include "input/mouse.h"
#include "platform/journal.h"
#include "settings/settings_file.h"
#include "settings/settings_format.h"

namespace {

constexpr std::chrono::seconds WRITE_INTERVAL{1};
// The file takes what the command line takes.
static_assert(Settings::MOST_WINDOW_SIDE == MOST_WINDOW_SIDE);
static_assert(Settings::MOST_FRAMES_PER_SECOND == MOST_FRAMES_PER_SECOND);

struct Remembered {
    std::string path;
    // A replay watches nothing and writes nothing.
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
    for (const SettingsProblem& problem : parsed.problems) {
        warn(source + ":" + std::to_string(problem.line) + ": warning: " + problem.reason);
    }
    return parsed.settings;
}

Settings settingsFromFile(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    const SettingsFileText file = readSettingsFile(path);
    if (!file.problem.empty()) {
        warn(path + ": warning: " + file.problem + "; the default settings are used");
        return {};
    }
    return parsedFrom(file.text, path);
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
    const std::string problem = r.path.empty()
                                    ? "neither XDG_CONFIG_HOME nor HOME names an absolute folder"
                                    : writeSettingsFile(r.path, formatSettings(r.wanted));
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
    const Settings live = commandLine.defaults || replaying ? Settings() : settingsFromFile(path);
    const std::string started = journalStartSettings(formatSettings(live));
    r.start = replaying ? parsedFrom(started, commandLine.replayJournal) : live;
    r.path = path;
    r.watching = !replaying;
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
    r.seen = programState();
}

void saveChangedSettings(std::chrono::steady_clock::time_point now) {
    Remembered& r = remembered();
    if (!r.watching) {
        return;
    }
    takeChangesFrom(programState());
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
    if (r.wanted != r.written) {
        write(std::chrono::steady_clock::now());
    }
}
