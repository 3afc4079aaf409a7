// SPDX-License-Identifier: Zlib
// JPEG bytes to pixels and the whole mipmap chain, as a texture load makes them. Sides are
// capped at 1024 (a megapixel) so that each input stays fast; every other limit is the
// program's own.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/readers/jpeg_decoder.h"
#include "platform/readers/texture_mipmaps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    JpegLimits limits = JPEG_LIMITS;
    limits.maxSide = 1024;
    std::string reason;
    std::optional<DecodedImage> image = decodeJpeg(data, size, &reason, limits);
    if (!image) {
        if (reason.empty()) {
            __builtin_trap();  // every refusal says why
        }
        return 0;
    }
    auto bytesPerPixel = static_cast<UINT>(image->bytesPerPixel);
    // Every byte of every level is read, so that a byte never written shows under the
    // sanitizers, and a level of the wrong size traps.
    volatile unsigned sink = 0;
    forEachMipLevel(std::move(image->pixels), static_cast<UINT>(image->width),
                    static_cast<UINT>(image->height), bytesPerPixel,
                    [&](UINT, const std::vector<BYTE>& pixels, UINT width, UINT height) {
                        if (pixels.size() != std::size_t{width} * height * bytesPerPixel) {
                            __builtin_trap();
                        }
                        unsigned sum = 0;
                        for (BYTE byte : pixels) {
                            sum += byte;
                        }
                        sink = sink + sum;
                    });
    return 0;
}
