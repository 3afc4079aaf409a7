// SPDX-License-Identifier: Zlib
#include "platform/readers/texture_mipmaps.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds mipmap levels on the CPU by averaging areas. forEachMipLevel walks the chain and has
// halveImage make each level from the one before it. Where both sides are even, halveImage takes
// an integer path; otherwise areaTaps lists, for columns and rows separately, which source texels
// lie under each destination texel and with what share, and the product of a row's and a column's
// share is the weight of one source texel.
struct Tap {
    UINT index;
    float weight;
};

// The source texels under each destination texel along one side, weighted by how much of
// them it covers; the weights of one destination texel sum to 1.
std::vector<std::vector<Tap>> areaTaps(UINT source, UINT destination) {
    std::vector<std::vector<Tap>> taps(destination);
    // Going from 5 texels to 2, the scale is 2.5: texel 0 covers 0 to 2.5 with weights 0.4, 0.4
    // and 0.2, and texel 1 covers 2.5 to 5 with 0.2, 0.4 and 0.4. The middle source texel is
    // shared between them.
    double scale = static_cast<double>(source) / destination;
    for (UINT d = 0; d < destination; ++d) {
        double start = d * scale;
        double end = (d + 1) * scale;
        // Cutting start down to a whole number takes in the source texel that the boundary runs
        // through. The test against source keeps a rounding error in end from adding a texel past
        // the last one.
        for (auto s = static_cast<UINT>(start); s < source && s < end; ++s) {
            double covered = std::min<double>(s + 1, end) - std::max<double>(s, start);
            if (covered > 0.0) {
                taps[d].push_back({s, static_cast<float>(covered / scale)});
            }
        }
    }
    return taps;
}

// Even sides: each texel the mean of the 2 x 2 under it, rounded half up, in integers: what
// the area weights give there (quarters, summed exactly), for a fraction of their cost.
std::vector<BYTE> halveEvenImage(const BYTE* pixels, UINT width, UINT height, std::size_t pitch,
                                 UINT bytesPerPixel) {
    const UINT halfWidth = width / 2;
    const UINT halfHeight = height / 2;
    const std::size_t rowBytes = std::size_t{halfWidth} * bytesPerPixel;
    std::vector<BYTE> half(rowBytes * halfHeight);
    BYTE* out = half.data();
    for (UINT y = 0; y < halfHeight; ++y) {
        const BYTE* top = pixels + std::size_t{2} * y * pitch;
        const BYTE* bottom = top + pitch;
        for (UINT x = 0; x < halfWidth; ++x) {
            for (UINT c = 0; c < bytesPerPixel; ++c) {
                const std::size_t left = std::size_t{2} * x * bytesPerPixel + c;
                const std::size_t right = left + bytesPerPixel;
                // Four bytes sum to at most 1020, so the rounded mean still fits a byte. Adding 2
                // before dividing rounds half up: 1 + 2 + 2 + 1 = 6, and (6 + 2) / 4 = 2.
                const unsigned sum = top[left] + top[right] + bottom[left] + bottom[right];
                *out++ = static_cast<BYTE>((sum + 2) / 4);
            }
        }
    }
    return half;
}

}  // namespace

// Counts by the longer side, as the shorter one waits at 1: 5 x 3 goes through 5, 2 and 1, which
// is 3 levels.
UINT completeMipCount(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT side = std::max(width, height); side > 1; side /= 2) {
        ++levels;
    }
    return levels;
}

// Shifting a 32-bit value by 32 or more is undefined, so such levels are answered without a shift.
UINT mipSide(UINT side, UINT level) {
    return level >= 32 ? 1 : std::max(side >> level, 1u);
}

std::vector<BYTE> halveImage(const BYTE* pixels, UINT width, UINT height, std::size_t pitch,
                             UINT bytesPerPixel) {
    // A side of 1 is odd, so a 4 x 1 image takes the weighted path, where its only row gets weight
    // 1 and is not paired with a row that does not exist.
    if (width % 2 == 0 && height % 2 == 0) {
        return halveEvenImage(pixels, width, height, pitch, bytesPerPixel);
    }
    UINT halfWidth = mipSide(width, 1);
    UINT halfHeight = mipSide(height, 1);
    std::vector<std::vector<Tap>> columns = areaTaps(width, halfWidth);
    std::vector<std::vector<Tap>> rows = areaTaps(height, halfHeight);
    std::vector<BYTE> half(std::size_t{halfWidth} * halfHeight * bytesPerPixel);
    BYTE* out = half.data();
    // One sum for each byte of a texel, which is why bytesPerPixel must not exceed 4.
    float sums[4];
    for (UINT y = 0; y < halfHeight; ++y) {
        for (UINT x = 0; x < halfWidth; ++x) {
            std::fill_n(sums, bytesPerPixel, 0.0f);
            for (const Tap& row : rows[y]) {
                const BYTE* line = pixels + std::size_t{row.index} * pitch;
                for (const Tap& column : columns[x]) {
                    const BYTE* texel = line + std::size_t{column.index} * bytesPerPixel;
                    float weight = row.weight * column.weight;
                    for (UINT c = 0; c < bytesPerPixel; ++c) {
                        sums[c] += weight * texel[c];
                    }
                }
            }
            for (UINT c = 0; c < bytesPerPixel; ++c) {
                *out++ = static_cast<BYTE>(std::clamp(std::lround(sums[c]), 0L, 255L));
            }
        }
    }
    return half;
}

void forEachMipLevel(std::vector<BYTE> top, UINT width, UINT height, UINT bytesPerPixel,
                     const MipLevelUse& use) {
    std::vector<BYTE> level = std::move(top);
    UINT levels = completeMipCount(width, height);
    for (UINT index = 0; index < levels; ++index) {
        UINT levelWidth = mipSide(width, index);
        UINT levelHeight = mipSide(height, index);
        // The pixels are lent for the length of this call: level is replaced right after it, so
        // use must copy or upload what it needs before returning.
        use(index, level, levelWidth, levelHeight);
        if (index + 1 < levels) {
            // The new level is complete before the assignment replaces the old one, so the source
            // stays valid while it is read.
            level = halveImage(level.data(), levelWidth, levelHeight,
                               std::size_t{levelWidth} * bytesPerPixel, bytesPerPixel);
        }
    }
}
