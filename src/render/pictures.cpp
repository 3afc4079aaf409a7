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

// Writes the back buffer to PNG files, for frames listed in the options and for requests made
// while running. savePictures counts each frame it is called for, saves the listed ones that
// match, then serves a pending request. requestPicture only sets a flag, so the work happens at
// the next counted frame. A requested picture gets its folder from picturesFolder and its name
// from nextPicturePath.
bool pictureRequested = false;
unsigned long framesDrawn = 0;

bool isFolder(const std::string& path) {
    std::error_code error;
    // The error_code overload reports a path that cannot be examined as false instead of throwing.
    return !path.empty() && std::filesystem::is_directory(path, error);
}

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
        // The prefix test comes first, so back() is not reached on an empty line.
        if (line.rfind(key, 0) != 0 || line.back() != '"') {
            continue;
        }
        // Takes what lies between the quotes: for "$HOME/Pictures" the line has 33 characters and
        // the key 18, leaving 33 - 18 - 1 = 14.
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
    // GetBackBuffer added a reference, and Direct3D 9 refuses a device reset while one is held, so
    // it is released whether or not the save worked.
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

void saveRequestedPicture() {
    const std::string path = nextPicturePath(picturesFolder(std::getenv));
    if (saveOrComplain(path)) {
        std::printf("%s\n", path.c_str());
        // Piped output is buffered, so the flush lets a reading program see the path at once.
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
        // Cleared before saving, so a failed save is not retried on every frame. Several requests
        // before one frame give one picture.
        pictureRequested = false;
        saveRequestedPicture();
    }
}

std::string picturesFolder(const EnvironmentLookup& environment) {
    std::string home = valueOr(environment("HOME"), ".");
    if (std::string folder = valueOr(environment("XDG_PICTURES_DIR"), ""); isFolder(folder)) {
        return folder;
    }
    const std::string config = valueOr(environment("XDG_CONFIG_HOME"), home + "/.config");
    if (std::string folder = picturesFolderOfUserDirs(config + "/user-dirs.dirs", home);
        isFolder(folder)) {
        return folder;
    }
    return home;
}

std::string nextPicturePath(const std::string& folder) {
    // A folder that cannot be looked into ends the search at once: saving then says so.
    std::error_code error;
    for (unsigned number = 1;; ++number) {
        char name[32];
        // Four digits are a minimum: 7 gives 0007, 10000 gives five digits. The longest unsigned
        // number still fits in the 32 characters.
        std::snprintf(name, sizeof name, "vantorel-%04u.png", number);
        std::string path = folder + "/" + name;
        if (!std::filesystem::exists(path, error)) {
            return path;
        }
    }
}
