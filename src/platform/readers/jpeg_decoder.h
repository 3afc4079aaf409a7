// SPDX-License-Identifier: Zlib
#pragma once

// JPEG files decoded through TurboJPEG, with limits that keep a hostile or broken file from
// costing more than a bounded amount of memory and time.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

// What one JPEG may cost. The side limit bounds the decoded image (8192 x 8192 colour is
// 256 MiB, plus a third of that for its mipmap chain); the file limit is far above any real
// texture of that size, and well below what reading it costs.
struct JpegLimits {
    int maxSide = 8192;
    std::size_t maxFileBytes = std::size_t{64} << 20;
};
inline constexpr JpegLimits JPEG_LIMITS = {};

struct DecodedImage {
    int width = 0;
    int height = 0;
    // 1 for greyscale (one byte per pixel), 4 for colour (bytes B, G, R, unused).
    int bytesPerPixel = 0;
    // Rows top to bottom, width * bytesPerPixel bytes each, no padding.
    std::vector<BYTE> pixels;
};

// The image, or nothing with *reason saying why in words for the user: not a JPEG, corrupt
// data and where, a size over which limit, a colour space that cannot be turned into grey or
// RGB. No pixel memory is asked for before the header has passed every check, including
// that the file is large enough to hold the image its header claims.
std::optional<DecodedImage> decodeJpeg(const BYTE* data, std::size_t size, std::string* reason,
                                       const JpegLimits& limits = JPEG_LIMITS);
