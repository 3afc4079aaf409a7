// SPDX-License-Identifier: Zlib
#pragma once

// The program's own icon on its window, read from the installed icon theme's PNG.
// Native-internal: app code never includes this.

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

// Icons larger than this are refused: the window manager wants a small picture, and a file
// that claims more is no icon of ours.
inline constexpr int MAX_ICON_SIDE = 512;

// The PNG file as 8-bit RGBA; nothing when it cannot be read, is no PNG or is too large.
std::optional<IconImage> readIconFile(const std::filesystem::path& path);

// Sets the installed icon on the window; a window keeps the default one when none is found.
void setProgramIcon(SDL_Window* window);
