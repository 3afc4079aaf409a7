// SPDX-License-Identifier: Zlib
// The sizes the native backend bounds: the back buffer within GL's sides and its memory, the
// window within the desktop.

#include <gtest/gtest.h>

#include "platform/native/size_limits.h"

// Asks for back buffers beyond a side limit or a byte limit and compares the size that comes back,
// then checks the bytes a pixel costs. The bytes per pixel passed to the fit are what turns a byte
// limit into a count of pixels.
TEST(BackBufferFitTest, ASizeBeyondALimitShrinksToItAndKeepsItsShape) {
    const struct {
        const char* what;
        PixelSize asked;
        std::uint32_t side;
        std::uint64_t bytes;
        PixelSize fitted;
    } cases[] = {
        {"within every limit", {1920, 1080}, 16384, 1u << 30, {1920, 1080}},
        {"wider than the side limit", {32768, 1000}, 16384, 1u << 30, {16384, 500}},
        {"one pixel wider than the side limit", {16385, 1000}, 16384, 1u << 30, {16384, 999}},
        {"taller than the side limit", {1000, 32767}, 16384, 1u << 30, {500, 16384}},
        {"over the byte limit", {4000, 2000}, 16384, 4ull * 1000 * 500, {1000, 500}},
        {"the largest sides there are",
         {0xFFFFFFFFu, 0xFFFFFFFFu},
         16384,
         1ull << 40,
         {16384, 16384}},
        {"so thin a side would round to nothing", {1u << 30, 2}, 16384, 1u << 30, {16384, 1}},
    };
    for (const auto& entry : cases) {
        // At 4 bytes a pixel, 4000 x 2000 takes 16 times its limit of 2000000 bytes, so each side
        // is divided by 4. Fractions round down: 1000 * 16384 / 16385 gives 999.
        const PixelSize fitted = fitWithinLimits(entry.asked, entry.side, 4, entry.bytes);
        EXPECT_EQ(fitted.width, entry.fitted.width) << entry.what;
        EXPECT_EQ(fitted.height, entry.fitted.height) << entry.what;
    }
}

TEST(BackBufferFitTest, RoundingNeverLeavesTheWholeOverTheByteLimit) {
    for (std::uint32_t width = 1000; width < 1100; ++width) {
        const PixelSize fitted = fitWithinLimits({width, 777}, 16384, 36, 36ull * 300007);
        EXPECT_LE(std::uint64_t{fitted.width} * fitted.height, 300007u) << width;
        // One more pixel on both sides must reach the limit, so the fit gives away no more than
        // rounding costs: 1000 x 777 may become 621 x 482, as 622 * 483 is 300426.
        EXPECT_GE(std::uint64_t{fitted.width + 1} * (fitted.height + 1), 300007u) << width;
    }
}

TEST(BackBufferFitTest, EveryPixelCostsItsSamplesAndTheResolvedCopy) {
    EXPECT_EQ(backBufferBytesPerPixel(0, true), 8u);
    EXPECT_EQ(backBufferBytesPerPixel(0, false), 4u);
    EXPECT_EQ(backBufferBytesPerPixel(4, true), 4u * 8 + 4);
    EXPECT_EQ(backBufferBytesPerPixel(16, false), 16u * 4 + 4);
}
