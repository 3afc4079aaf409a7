// SPDX-License-Identifier: Zlib
#include "platform/native/window_icon.h"

#include <png.h>

#include "platform/native/data_files.h"

// Decodes a PNG through libpng's simplified API and hands the pixels to SDL as the window's icon.
// setProgramIcon takes the path from findProgramIcon and the pixels from readIconFile; a failure
// at either step returns early and leaves the window's icon as it was.
std::optional<IconImage> readIconFile(const std::filesystem::path& path) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return std::nullopt;
    }
    // The header alone gives these sizes, so an oversized picture is refused before its buffer is
    // allocated: at most 512 * 512 * 4 = 1048576 bytes are asked for below.
    if (image.width < 1 || image.height < 1 || image.width > MAX_ICON_SIDE ||
        image.height > MAX_ICON_SIDE) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    IconImage icon;
    icon.width = static_cast<int>(image.width);
    icon.height = static_cast<int>(image.height);
    icon.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return icon;
}

void setProgramIcon(SDL_Window* window) {
    const std::optional<std::filesystem::path> path = findProgramIcon();
    if (!path) {
        return;
    }
    std::optional<IconImage> icon = readIconFile(*path);
    if (!icon) {
        return;
    }
    // The surface borrows icon's pixels instead of copying them, so icon must outlive it. SDL
    // keeps its own copy for the window, which is why the surface can go right after.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon->rgba.data(), icon->width, icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
}
