// SPDX-License-Identifier: Zlib
#include <gmock/gmock.h>

#include <string>

#include "platform/readers/jpeg_decoder.h"
#include "platform/readers/jpeg_samples.h"
#include "platform/readers/texture_mipmaps.h"

using namespace jpeg_samples;
using testing::HasSubstr;

namespace {

// Decodes JPEG files built in memory and checks either the pixels or the words of the refusal,
// then checks how images are halved into mip levels. The tables of good and bad files both go
// through decode(), which passes the default limits unless a test brings its own. The mip tests
// need no JPEG: they use small images whose means can be worked out by hand.
struct Decodable {
    const char* what;
    std::vector<BYTE> bytes;
    int width, height;
    bool grey = false;
};

// A file that must give no image, with a part of the message that must come back through the
// reason pointer.
struct Refused {
    const char* what;
    std::vector<BYTE> bytes;
    const char* reason;
};

// The bytes stay the caller's. The reason is written through the pointer, so a test can look at it
// after the call.
std::optional<DecodedImage> decode(const std::vector<BYTE>& bytes, std::string* reason,
                                   const JpegLimits& limits = JPEG_LIMITS) {
    return decodeJpeg(bytes.data(), bytes.size(), reason, limits);
}

// A four-component (CMYK, stored as YCCK) file, which no texture format holds.
std::vector<BYTE> compressedCmyk(int width, int height) {
    // Four bytes a pixel, one for each of the four components, in rows without padding; the pitch
    // of 0 below tells TurboJPEG the same.
    std::vector<BYTE> pixels(static_cast<std::size_t>(width) * height * 4, 100);
    tjhandle compressor = tjInitCompress();
    // A null buffer with size 0 makes TurboJPEG allocate the output itself, which is why it is
    // released with tjFree.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(compressor, pixels.data(), width, 0, height, TJPF_CMYK, &jpeg, &size,
                          TJSAMP_444, 90, 0),
              0);
    // Copied out before tjFree, as the vector must outlive TurboJPEG's buffer.
    std::vector<BYTE> file(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(compressor);
    return file;
}

}  // namespace

TEST(JpegDecoder, DecodesEverySamplingToRowsOfGreyOrBgrx) {
    std::vector<BYTE> baseline = compressedRamp(64, 48, TJSAMP_420);
    // The sides of 33 x 17 do not divide evenly into the blocks that share colour samples, and
    // 8192 is the largest side accepted: the refusals below start at 8193.
    const Decodable cases[] = {
        {"baseline 4:2:0", baseline, 64, 48},
        {"progressive", madeProgressive(baseline), 64, 48},
        {"greyscale", compressedRamp(64, 48, TJSAMP_GRAY), 64, 48, true},
        {"4:4:4", compressedRamp(64, 48, TJSAMP_444), 64, 48},
        {"odd sides, 4:2:2", compressedRamp(33, 17, TJSAMP_422), 33, 17},
        {"3 x 1 sampling, which TurboJPEG's header reader refuses", oddlySampledRamp(), 64, 48},
        {"as wide as the limit", compressedRamp(8192, 8, TJSAMP_420), 8192, 8},
    };
    for (const Decodable& jpeg : cases) {
        SCOPED_TRACE(jpeg.what);
        std::string reason;
        std::optional<DecodedImage> image = decode(jpeg.bytes, &reason);
        // The checks that follow read through the optional, so a failed decode must end the test
        // here.
        ASSERT_TRUE(image) << reason;
        EXPECT_EQ(image->width, jpeg.width);
        EXPECT_EQ(image->height, jpeg.height);
        ASSERT_EQ(image->bytesPerPixel, jpeg.grey ? 1 : 4);
        // Rows follow each other without padding: 33 x 17 in colour is 33 * 17 * 4 = 2244 bytes.
        // Asserted, since the reads below index into the pixels.
        ASSERT_EQ(image->pixels.size(),
                  static_cast<std::size_t>(jpeg.width) * jpeg.height * (jpeg.grey ? 1 : 4));
        // The top-right pixel is the ramp's red end: B, G, R in colour.
        std::size_t right = static_cast<std::size_t>(jpeg.width - 1) * image->bytesPerPixel;
        // In a picture 33 wide the last pixel of the top row starts at byte 32 * 4 = 128 and its
        // red is byte 130. The tolerance of 12 allows for lossy compression.
        EXPECT_NEAR(image->pixels[right + (jpeg.grey ? 0 : 2)], 255, 12);
        if (!jpeg.grey) {
            // The ramp's blue is 128 everywhere. With red and blue swapped this byte would be near
            // 255, so the check fixes the channel order.
            EXPECT_NEAR(image->pixels[right], 128, 12);
        }
    }
}

// Each refusal says why in words a user can act on, and asks for no pixel memory first.
TEST(JpegDecoder, RefusesBadFilesWithTheReason) {
    std::vector<BYTE> baseline = compressedRamp(64, 48, TJSAMP_420);
    std::vector<BYTE> garbage(4096);
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        // The same bytes on each run, starting 13, 252, so the file does not open with the start
        // marker FF D8.
        garbage[i] = static_cast<BYTE>(i * 7919 + 13);
    }
    std::vector<BYTE> corrupt = baseline;
    // The headers and the last two bytes, where the end marker stands, are kept, so only the
    // compressed data is bad.
    std::fill(corrupt.end() - 200, corrupt.end() - 2, 0xFF);
    // The 62500 bytes in the last reason are 8000 * 8000 / 1024, one byte for every 1024 pixels
    // claimed.
    const Refused cases[] = {
        {"an empty file", {}, "the file is empty"},
        {"garbage", garbage, "not a JPEG file"},
        {"a PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, "not a JPEG file"},
        {"only the start marker", {0xFF, 0xD8}, "hold no frame header"},
        {"cut inside the header", std::vector<BYTE>(baseline.begin(), baseline.begin() + 100),
         "break off"},
        {"cut inside the data", std::vector<BYTE>(baseline.begin(), baseline.end() - 400),
         "corrupt JPEG data: "},
        {"data overwritten", corrupt, "corrupt JPEG data: "},
        {"the width over the limit", compressedRamp(8193, 8, TJSAMP_420),
         "the image is 8193 x 8, over the limit of 8192 pixels a side"},
        {"the height over the limit", compressedRamp(8, 8193, TJSAMP_420),
         "the image is 8 x 8193, over the limit of 8192 pixels a side"},
        {"a side of 0", claimingSize(baseline, 0, 48), "the image is 0 x 48"},
        {"CMYK", compressedCmyk(16, 16), "unsupported colour space YCCK"},
        // 48 KiB of data can hold no 8000 x 8000 picture; refused before 256 MB are asked for.
        {"a lying header", claimingSize(compressedRamp(512, 512, TJSAMP_420), 8000, 8000),
         "claims 8000 x 8000, which needs at least 62500 bytes"},
    };
    for (const Refused& jpeg : cases) {
        SCOPED_TRACE(jpeg.what);
        // A new string for each file, so that an earlier refusal's words cannot satisfy this one.
        std::string reason;
        EXPECT_FALSE(decode(jpeg.bytes, &reason));
        EXPECT_THAT(reason, HasSubstr(jpeg.reason));
    }
}

TEST(JpegDecoder, LimitsAreTheCallersToSet) {
    std::vector<BYTE> file = compressedRamp(64, 48, TJSAMP_420);
    std::string reason;
    // Only the width of 64 is over this limit; the height of 48 just meets it.
    EXPECT_FALSE(decode(file, &reason, {.maxSide = 48, .maxFileBytes = 1 << 20}));
    EXPECT_THAT(reason, HasSubstr("over the limit of 48 pixels a side"));
    EXPECT_FALSE(decode(file, &reason, {.maxSide = 64, .maxFileBytes = 1024}));
    EXPECT_THAT(reason, HasSubstr("larger than 1 KiB"));
    // Both limits are inclusive: the width equals maxSide and the file is exactly maxFileBytes
    // long.
    EXPECT_TRUE(decode(file, &reason, {.maxSide = 64, .maxFileBytes = file.size()}));
}

TEST(MipChain, EveryLevelDownToOnePixelEachTheMeanOfTheOneAbove) {
    // 5 x 3 grey: levels 5 x 3, 2 x 1, 1 x 1.
    std::vector<BYTE> top = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140};
    std::vector<std::vector<UINT>> sizes;
    std::vector<BYTE> last;
    // The top image itself comes first, as level 0, so the level always equals the number of sizes
    // recorded so far.
    forEachMipLevel(top, 5, 3, 1, [&](UINT level, const std::vector<BYTE>& pixels, UINT w, UINT h) {
        EXPECT_EQ(level, sizes.size());
        EXPECT_EQ(pixels.size(), std::size_t{w} * h);
        sizes.push_back({w, h});
        last = pixels;
    });
    // Each side is halved and rounded down but never below 1: 5, 2, 1 and 3, 1, 1.
    EXPECT_EQ(sizes, (std::vector<std::vector<UINT>>{{5, 3}, {2, 1}, {1, 1}}));
    ASSERT_EQ(last.size(), 1u);
    // The 15 texels add up to 1050, a mean of 70. Leaving out the last row and column would give
    // 40, the mean of the remaining 4 x 2.
    EXPECT_NEAR(last[0], 70, 1) << "odd sides drop no row or column";
}

TEST(MipChain, EvenSidesTakeEachTwoByTwoMeanRoundedHalfUp) {
    const struct {
        std::vector<BYTE> texels;
        BYTE mean;
    } cases[] = {
        {{0, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1},           {{1, 1, 1, 2}, 1},
        {{1, 2, 2, 2}, 2}, {{254, 255, 255, 255}, 255}, {{255, 255, 255, 255}, 255},
    };
    // A sum of 1 gives 0.25 and rounds to 0, a sum of 2 gives 0.5 and rounds to 1. Four times 255
    // must stay 255, so the sum needs more than a byte.
    for (const auto& entry : cases) {
        EXPECT_EQ(halveImage(entry.texels.data(), 2, 2, 2, 1), std::vector<BYTE>{entry.mean});
    }
    // 4 x 2 texels of 3 bytes in rows of 16 bytes: the padding is skipped, channels kept apart.
    const std::vector<BYTE> rows = {
        10, 20, 30, 11, 21, 31, 50, 60, 70, 52, 62, 72, 99, 99, 99, 99,
        12, 22, 32, 13, 23, 33, 54, 64, 74, 56, 66, 76, 99, 99, 99, 99,
    };
    // The first channel of the left block is (10 + 11 + 12 + 13) / 4 = 11.5, rounded to 12. The
    // result's rows carry no padding.
    EXPECT_EQ(halveImage(rows.data(), 4, 2, 16, 3), (std::vector<BYTE>{12, 22, 32, 53, 63, 73}));
}
