// SPDX-License-Identifier: Zlib
#include "platform/native/start_up.h"

#include <SDL.h>
#include <malloc.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <future>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/native/data_files.h"
#include "platform/native/display_probe.h"
#include "platform/native/warm_up.h"
#include "platform/readers/asset_file.h"

namespace {

// glibc's own starting threshold.
constexpr int START_UP_MAPPING_THRESHOLD = 128 * 1024;
// The highest threshold glibc itself would raise to on a 64-bit system.
constexpr int FRAME_MAPPING_THRESHOLD = 32 * 1024 * 1024;

constexpr std::array<int, 2> TERMINATION_SIGNALS = {SIGINT, SIGTERM};

struct TextureReadAhead {
    std::string name;
    std::future<std::optional<LocatedImage>> image;
};

// Main-thread state.
struct StartUp {
    bool running = false;
    // SDL's handlers, held back until the end.
    std::array<struct sigaction, TERMINATION_SIGNALS.size()> quitHandlers = {};
    std::vector<TextureReadAhead> texturesReadAhead;
};

StartUp startUp;

// SDL installs its handlers as its event subsystem starts, where the signals have their
// default action; they are swapped for that default until the end. A signal the program was
// started with ignored (a job in the background of a script) stays ignored.
void holdBackQuitSignals() {
    for (std::size_t i = 0; i < TERMINATION_SIGNALS.size(); ++i) {
        struct sigaction& held = startUp.quitHandlers[i];
        if (sigaction(TERMINATION_SIGNALS[i], nullptr, &held) != 0 || held.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction fallBack = {};
        fallBack.sa_handler = SIG_DFL;
        sigemptyset(&fallBack.sa_mask);
        sigaction(TERMINATION_SIGNALS[i], &fallBack, nullptr);
    }
}

void restoreQuitSignals() {
    for (std::size_t i = 0; i < TERMINATION_SIGNALS.size(); ++i) {
        sigaction(TERMINATION_SIGNALS[i], &startUp.quitHandlers[i], nullptr);
    }
}

// SDL's list of video drivers to try, as it will read it: its hint, or its environment
// variable.
std::string videoDrivers() {
    const char* drivers = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return drivers != nullptr ? drivers : "";
}

// Leaves every message to the call that takes the image: on any failure that call reads the
// file again and reports it.
std::optional<LocatedImage> readQuietly(const std::string& name) {
    std::optional<std::string> path = findDataFile(name.c_str());
    if (!path) {
        return std::nullopt;
    }
    std::string reason;
    std::optional<std::string> bytes =
        readAssetFile(path->c_str(), JPEG_LIMITS.maxFileBytes, &reason);
    if (!bytes) {
        return std::nullopt;
    }
    const std::string& file = *bytes;
    std::optional<DecodedImage> image =
        decodeJpeg(reinterpret_cast<const BYTE*>(file.data()), file.size(), &reason);
    if (!image) {
        return std::nullopt;
    }
    return LocatedImage{std::move(*path), std::move(*image)};
}

std::vector<TextureReadAhead>::iterator readAheadOf(const char* fileName) {
    return std::find_if(
        startUp.texturesReadAhead.begin(), startUp.texturesReadAhead.end(),
        [fileName](const TextureReadAhead& ahead) { return ahead.name == fileName; });
}

}  // namespace

bool beginStartUp() {
    if (std::optional<std::string> unusable = probeDisplays(videoDrivers())) {
        std::fprintf(stderr, "Vantorel: %s\n", unusable->c_str());
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "Vantorel: cannot start SDL's events: %s\n", SDL_GetError());
        closeDisplayProbes();
        return false;
    }
    holdBackQuitSignals();
    mallopt(M_MMAP_THRESHOLD, START_UP_MAPPING_THRESHOLD);
    startWarmUp();
    startUp.running = true;
    return true;
}

void endStartUp() {
    if (!startUp.running) {
        return;
    }
    startUp.running = false;
    startUp.texturesReadAhead.clear();
    finishWarmUp();
    closeDisplayProbes();
    mallopt(M_MMAP_THRESHOLD, FRAME_MAPPING_THRESHOLD);
    restoreQuitSignals();
}

void readTextureAhead(const char* fileName) {
    if (fileName == nullptr || readAheadOf(fileName) != startUp.texturesReadAhead.end()) {
        return;
    }
    try {
        std::string name = fileName;
        std::future<std::optional<LocatedImage>> image =
            std::async(std::launch::async, readQuietly, name);
        startUp.texturesReadAhead.push_back({std::move(name), std::move(image)});
    } catch (const std::system_error&) {
        // No thread: the call reads the file itself.
    }
}

std::optional<LocatedImage> takeTextureReadAhead(const char* fileName) {
    const auto found = readAheadOf(fileName);
    if (found == startUp.texturesReadAhead.end()) {
        return std::nullopt;
    }
    std::optional<LocatedImage> image = found->image.get();
    startUp.texturesReadAhead.erase(found);
    return image;
}
