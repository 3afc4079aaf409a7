// SPDX-License-Identifier: Zlib
#pragma once

// The mipmap chain of a texture, built on the CPU with a box filter: far cheaper at start-up
// than asking a software renderer to generate it.

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/types.h"

// The number of levels from width x height down to 1 x 1.
UINT completeMipCount(UINT width, UINT height);

// The size of a level: each side halved per level, never below 1.
UINT mipSide(UINT side, UINT level);

// The next level down from pixels (height rows of pitch bytes, 1 to 4 bytes per texel):
// every texel the mean of the area it covers, 2 x 2 texels where the sides are even, parts of
// three where a side is odd, so no row or column is dropped and the picture does not drift.
// The result's rows are packed, with no padding.
std::vector<BYTE> halveImage(const BYTE* pixels, UINT width, UINT height, std::size_t pitch,
                             UINT bytesPerPixel);

// Hands every level of the complete chain of an image of packed rows to use, from the top
// down, each made from the one above. A level is freed as soon as the next is made, so at
// most two levels are held at any time, the top one given up with its pixels.
using MipLevelUse =
    std::function<void(UINT level, const std::vector<BYTE>& pixels, UINT width, UINT height)>;
void forEachMipLevel(std::vector<BYTE> top, UINT width, UINT height, UINT bytesPerPixel,
                     const MipLevelUse& use);
