// SPDX-License-Identifier: Zlib
#include "platform/readers/texture_mipmaps.h"

#include <algorithm>
#include <cmath>

namespace {

struct Tap {
    UINT index;
    float weight;
};

// The source texels under each destination texel along one side, weighted by how much of
// them it covers; the weights of one destination texel sum to 1.
std::vector<std::vector<Tap>> areaTaps(UINT source, UINT destination) {
    std::vector<std::vector<Tap>> taps(destination);
    double scale = static_cast<double>(source) / destination;
    for (UINT d = 0; d < destination; ++d) {
        double start = d * scale;
        double end = (d + 1) * scale;
        for (auto s = static_cast<UINT>(start); s < source && s < end; ++s) {
            double covered = std::min<double>(s + 1, end) - std::max<double>(s, start);
            if (covered > 0.0) {
                taps[d].push_back({s, static_cast<float>(covered / scale)});
            }
        }
    }
    return taps;
}

}  // namespace

UINT completeMipCount(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT side = std::max(width, height); side > 1; side /= 2) {
        ++levels;
    }
    return levels;
}

UINT mipSide(UINT side, UINT level) {
    return level >= 32 ? 1 : std::max(side >> level, 1u);
}

std::vector<BYTE> halveImage(const BYTE* pixels, UINT width, UINT height, std::size_t pitch,
                             UINT bytesPerPixel) {
    UINT halfWidth = mipSide(width, 1);
    UINT halfHeight = mipSide(height, 1);
    std::vector<std::vector<Tap>> columns = areaTaps(width, halfWidth);
    std::vector<std::vector<Tap>> rows = areaTaps(height, halfHeight);
    std::vector<BYTE> half(std::size_t{halfWidth} * halfHeight * bytesPerPixel);
    BYTE* out = half.data();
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
        use(index, level, levelWidth, levelHeight);
        if (index + 1 < levels) {
            level = halveImage(level.data(), levelWidth, levelHeight,
                               std::size_t{levelWidth} * bytesPerPixel, bytesPerPixel);
        }
    }
}
