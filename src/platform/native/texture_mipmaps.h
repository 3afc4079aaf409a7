#pragma once

// The mipmap chain of a texture, built on the CPU with a box filter: far cheaper at start-up
// than asking a software renderer to generate it.

#include <cstddef>
#include <vector>

#include "platform/types.h"

// The number of levels from width x height down to 1 x 1.
UINT completeMipCount(UINT width, UINT height);

// The size of a level: each side halved per level, never below 1.
UINT mipSide(UINT side, UINT level);

// The next level down from pixels (height rows of pitch bytes, bytesPerPixel per texel):
// every texel the mean of the 2 x 2 texels it covers, the last row or column repeated where
// a side is odd. The result's rows are packed, with no padding.
std::vector<BYTE> halveImage(const BYTE* pixels, UINT width, UINT height, std::size_t pitch,
                             UINT bytesPerPixel);
