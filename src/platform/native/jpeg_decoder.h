// SPDX-License-Identifier: Zlib
#pragma once

// JPEG files decoded through TurboJPEG, with limits that keep a hostile or broken file from
// costing more than a bounded amount of memory and time.

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/types.h"

inline constexpr int MAX_JPEG_SIDE = 8192;
// Far above any real texture of MAX_JPEG_SIDE a side, and well below what reading it costs.
inline constexpr std::size_t MAX_JPEG_FILE_BYTES = 64u << 20;

struct DecodedImage {
    int width = 0;
    int height = 0;
    // 1 for greyscale (one byte per pixel), 4 for colour (bytes B, G, R, unused).
    int bytesPerPixel = 0;
    // Rows top to bottom, width * bytesPerPixel bytes each, no padding.
    std::vector<BYTE> pixels;
};

// Nothing when the data is not a complete, valid JPEG no larger than MAX_JPEG_SIDE a side,
// or when its colour space cannot be turned into grey or RGB.
std::optional<DecodedImage> decodeJpeg(const BYTE* data, std::size_t size);

// Nothing as well when the file is missing, unreadable or larger than MAX_JPEG_FILE_BYTES.
std::optional<DecodedImage> decodeJpegFile(const char* path);
