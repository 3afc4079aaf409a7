/*
 * Works out the sizes of a mipmap chain and averages one image into the next smaller one. The
 * halving takes its result's size from the same function that gives level sizes, so images and
 * levels agree.
 */
#include "platform/native/texture_mipmaps.h"

#include <algorithm>

// Counts halvings of the longer side: 5 x 3 goes 5, 2, 1 and has 3 levels.
UINT completeMipCount(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT side = std::max(width, height); side > 1; side /= 2) {
        ++levels;
    }
    return levels;
}

UINT mipSide(UINT side, UINT level) {
    // Shifting a 32-bit value by 32 or more is undefined, so such levels are answered directly.
    return level >= 32 ? 1 : std::max(side >> level, 1u);
}

std::vector<BYTE> halveImage(const BYTE* pixels, UINT width, UINT height, std::size_t pitch,
                             UINT bytesPerPixel) {
    UINT halfWidth = mipSide(width, 1);
    UINT halfHeight = mipSide(height, 1);
    std::vector<BYTE> half(std::size_t{halfWidth} * halfHeight * bytesPerPixel);
    BYTE* out = half.data();
    for (UINT y = 0; y < halfHeight; ++y) {
        const BYTE* row0 = pixels + std::size_t{2 * y} * pitch;
        // In an image one row high, row 1 is clamped to row 0, which is then averaged with itself;
        // columns work alike.
        const BYTE* row1 = pixels + std::size_t{std::min(2 * y + 1, height - 1)} * pitch;
        for (UINT x = 0; x < halfWidth; ++x) {
            std::size_t left = std::size_t{2 * x} * bytesPerPixel;
            std::size_t right = std::size_t{std::min(2 * x + 1, width - 1)} * bytesPerPixel;
            for (UINT c = 0; c < bytesPerPixel; ++c) {
                // Adding 2 rounds to nearest: 10, 10, 11 and 11 sum to 42 and give 11, not 10.
                UINT sum = row0[left + c] + row0[right + c] + row1[left + c] + row1[right + c];
                *out++ = static_cast<BYTE>((sum + 2) / 4);
            }
        }
    }
    return half;
}
