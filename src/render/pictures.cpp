// SPDX-License-Identifier: Zlib
#include "render/pictures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gfx/device.h"
#include "options/options.h"
#include "platform/d3dx.h"

namespace {

// Counts drawn frames and saves the back buffer as a PNG for the frames listed in the options and
// for a pending request. requestPicture only raises a flag; savePictures, run once a frame, lowers
// it and does the work while the back buffer still holds that frame. A requested picture gets its
// folder and then a free number before the save, whereas a listed frame uses its file name as
// given.
bool pictureRequested = false;
unsigned long framesDrawn = 0;

// With the error code passed, is_directory returns false instead of throwing, so a path that
// cannot be examined counts as no folder.
bool isFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// A variable set to nothing counts as unset.
std::string valueOr(const char* value, const std::string& fallback) {
    return value != nullptr && *value != '\0' ? value : fallback;
}

// A line XDG_PICTURES_DIR="$HOME/Pictures" or ="/absolute/path"; "$HOME/" alone means the
// home folder.
std::string picturesFolderOfUserDirs(const std::string& file, const std::string& home) {
    std::ifstream lines(file);
    const std::string key = "XDG_PICTURES_DIR=\"";
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key, 0) != 0 || line.back() != '"') {
            continue;
        }
        // The key takes 18 characters and the closing quote one: a line of 33 ending in
        // $HOME/Pictures" leaves 14. When the key's own quote ends the line, the count wraps round
        // and substr gives an empty value.
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) {
            value.replace(0, 5, home);
        }
        return value;
    }
    return {};
}

bool savePicture(const std::string& path) {
    IDirect3DSurface9* backBuffer = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
        return false;
    }
    const HRESULT result =
        D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, backBuffer, nullptr, nullptr);
    // GetBackBuffer added a reference, which must go even after a failed save: one still held
    // would make a later device Reset fail.
    backBuffer->Release();
    return SUCCEEDED(result);
}

bool saveOrComplain(const std::string& path) {
    const bool saved = savePicture(path);
    if (!saved) {
        std::fprintf(stderr, "Vantorel: could not save the picture '%s'\n", path.c_str());
    }
    return saved;
}

// Said once a run while it stays the same: the user need not read it at every press.
void tellOfFallBack(const PicturesFolder& folder) {
    static std::string told;
    const std::string note = fallBackNote(folder);
    if (!note.empty() && note != told) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    // Stored even when empty, so a fallback that goes away and comes back is told again.
    told = note;
}

void saveRequestedPicture() {
    const PicturesFolder folder = picturesFolder(std::getenv);
    const std::string path = nextPicturePath(folder.path);
    // The note says where the picture went, so it waits for a save that worked.
    if (saveOrComplain(path)) {
        tellOfFallBack(folder);
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    }
}

}  // namespace

void requestPicture() {
    pictureRequested = true;
}

void savePictures() {
    ++framesDrawn;
    for (const FrameScreenshot& screenshot : programOptions.screenshots) {
        if (screenshot.frame == framesDrawn) {
            saveOrComplain(screenshot.file);
        }
    }
    if (pictureRequested) {
        // Lowered before saving, so a failure is not retried on every later frame.
        pictureRequested = false;
        saveRequestedPicture();
    }
}

PicturesFolder picturesFolder(const EnvironmentLookup& environment) {
    PicturesFolder chosen;
    // An empty name is passed over silently; only a named folder that fails the test is recorded
    // for the note.
    const auto take = [&chosen](const std::string& folder, const std::string& namedBy) {
        if (isFolder(folder)) {
            chosen.path = folder;
            return true;
        }
        if (!folder.empty()) {
            chosen.passedOver.push_back(folder + " (" + namedBy + ")");
        }
        return false;
    };
    const std::string home = valueOr(environment("HOME"), ".");
    if (take(valueOr(environment("XDG_PICTURES_DIR"), ""), "named by XDG_PICTURES_DIR")) {
        return chosen;
    }
    // Normal, so that a folder named with a slash at its end gives one slash in the message.
    const std::string userDirs =
        (std::filesystem::path(valueOr(environment("XDG_CONFIG_HOME"), home + "/.config")) /
         "user-dirs.dirs")
            .lexically_normal()
            .string();
    if (take(picturesFolderOfUserDirs(userDirs, home), "named in " + userDirs)) {
        return chosen;
    }
    // Taken untested and not recorded: if home is missing too, the save fails and reports it.
    chosen.path = home;
    return chosen;
}

std::string fallBackNote(const PicturesFolder& folder) {
    if (folder.passedOver.empty()) {
        return {};
    }
    std::string named;
    for (const std::string& passed : folder.passedOver) {
        named += (named.empty() ? "" : " and ") + passed;
    }
    const bool one = folder.passedOver.size() == 1;
    return std::string("Vantorel: the pictures folder") + (one ? " " : "s ") + named +
           (one ? " does not exist" : " do not exist") + "; the picture is saved in " +
           folder.path + " instead";
}

std::string nextPicturePath(const std::string& folder) {
    // A folder that cannot be looked into ends the search at once: saving then says so.
    std::error_code error;
    for (unsigned number = 1;; ++number) {
        char name[32];
        // Four digits are a minimum: 7 gives 0007, 10000 stays whole. Even a ten-digit number
        // needs only 24 bytes with the terminator.
        std::snprintf(name, sizeof name, "vantorel-%04u.png", number);
        std::string path = folder + "/" + name;
        if (!std::filesystem::exists(path, error)) {
            return path;
        }
    }
}
