// SPDX-License-Identifier: Zlib
#include "platform/gl/back_buffer_size.h"

#include <algorithm>
#include <cmath>

#include "gl_api.h"

// Works out how large a back buffer may be: the device takes the byte cost of a pixel and the GL
// side limit from here and hands both to fitWithinLimits, which applies the side limit first and
// the memory limit to what is left. Four samples with depth-stencil cost 4 * 8 + 4 = 36 bytes a
// pixel.
std::uint64_t backBufferBytesPerPixel(std::uint32_t samples, bool withDepthStencil) {
    const std::uint64_t perSample = withDepthStencil ? 8 : 4;
    const std::uint64_t resolved = samples > 0 ? 4 : 0;
    return std::max<std::uint64_t>(samples, 1) * perSample + resolved;
}

// Needs a current GL context; the zero initial values and the floor of 1 keep the limit usable if
// a query writes nothing.
std::uint32_t backBufferSideLimit() {
    GLint renderbuffer = 0;
    GLint texture = 0;
    GLint viewport[2] = {};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    const GLint least = std::min({renderbuffer, texture, viewport[0], viewport[1]});
    return static_cast<std::uint32_t>(std::max(least, 1));
}

PixelSize fitWithinLimits(PixelSize asked, std::uint32_t sideLimit, std::uint64_t bytesPerPixel,
                          std::uint64_t byteLimit) {
    // 64 bits keep the products below from overflowing.
    std::uint64_t width = std::max<std::uint32_t>(asked.width, 1);
    std::uint64_t height = std::max<std::uint32_t>(asked.height, 1);
    const std::uint64_t longer = std::max(width, height);
    if (longer > sideLimit) {
        // Multiplying before dividing puts the longer side exactly on the limit: 20000 x 10000
        // under 16384 becomes 16384 x 8192.
        width = std::max<std::uint64_t>(width * sideLimit / longer, 1);
        height = std::max<std::uint64_t>(height * sideLimit / longer, 1);
    }
    // bytesPerPixel must not be 0; the floor of 1 lets the loop below end at 1 x 1.
    const std::uint64_t pixelLimit = std::max<std::uint64_t>(byteLimit / bytesPerPixel, 1);
    if (width * height > pixelLimit) {
        // Area shrinks with the square of the factor, hence the root.
        const double scale = std::sqrt(static_cast<double>(pixelLimit) /
                                       (static_cast<double>(width) * static_cast<double>(height)));
        // A side held at 1 can leave much to trim: 10000 x 1 under 100 pixels scales to 1000 x 1,
        // then loses 900 columns in the loop.
        width = std::max(static_cast<std::uint64_t>(static_cast<double>(width) * scale),
                         std::uint64_t{1});
        height = std::max(static_cast<std::uint64_t>(static_cast<double>(height) * scale),
                          std::uint64_t{1});
        // Rounding can leave the whole a little over: take a line off the longer side.
        while (width * height > pixelLimit) {
            (width >= height ? width : height) -= 1;
        }
    }
    return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}
