// SPDX-License-Identifier: Zlib
#pragma once

// PNG files of 8-bit RGB pictures. Native-internal.

#include <cstddef>
#include <cstdint>
#include <string>

// Writes width x height pixels, rows of 3 * width bytes (R, G, B) from the top down, to path,
// replacing the file. False when the file cannot be made or written; no partial file is left.
bool writeRgbPng(const std::string& path, std::uint32_t width, std::uint32_t height,
                 const std::uint8_t* rows);
