// SPDX-License-Identifier: Zlib
#pragma once

// JPEG files for tests, made with TurboJPEG: ramps in every sampling, progressive copies,
// headers that lie about the size, and a file of sampling factors TurboJPEG cannot write.

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/types.h"

namespace jpeg_samples {

// A test image: red grows to the right, green downwards, blue fixed; greyscale files hold the
// red ramp.
inline std::vector<BYTE> rampPixels(int width, int height, bool grey) {
    std::vector<BYTE> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto red = static_cast<BYTE>(x * 255 / std::max(width - 1, 1));
            auto green = static_cast<BYTE>(y * 255 / std::max(height - 1, 1));
            if (grey) {
                pixels.push_back(red);
            } else {
                pixels.insert(pixels.end(), {red, green, 128});
            }
        }
    }
    return pixels;
}

inline std::vector<BYTE> compressedRamp(int width, int height, int subsampling) {
    bool grey = subsampling == TJSAMP_GRAY;
    std::vector<BYTE> pixels = rampPixels(width, height, grey);
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(compressor, pixels.data(), width, 0, height, grey ? TJPF_GRAY : TJPF_RGB,
                          &jpeg, &size, subsampling, 95, TJFLAG_ACCURATEDCT),
              0)
        << tjGetErrorStr2(compressor);
    std::vector<BYTE> file(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(compressor);
    return file;
}

inline std::vector<BYTE> madeProgressive(const std::vector<BYTE>& baseline) {
    tjhandle transformer = tjInitTransform();
    tjtransform transform = {};
    transform.options = TJXOPT_PROGRESSIVE;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(
        tjTransform(transformer, baseline.data(), baseline.size(), 1, &jpeg, &size, &transform, 0),
        0);
    std::vector<BYTE> file(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(transformer);
    return file;
}

// The frame header's sides set to what a hostile file may claim; its data stays small.
inline std::vector<BYTE> claimingSize(std::vector<BYTE> file, int width, int height) {
    for (std::size_t i = 0; i + 9 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            file[i + 5] = static_cast<BYTE>(height >> 8);
            file[i + 6] = static_cast<BYTE>(height);
            file[i + 7] = static_cast<BYTE>(width >> 8);
            file[i + 8] = static_cast<BYTE>(width);
            return file;
        }
    }
    ADD_FAILURE() << "no frame header";
    return file;
}

// A 64 x 48 ramp with sampling factors TurboJPEG can neither write nor name (3 x 1), made
// once by another encoder and kept beside the tests.
inline std::vector<BYTE> oddlySampledRamp() {
    std::ifstream file(VANTOREL_TEST_DATA_DIR "/ramp_sampled_3x1.jpg", std::ios::binary);
    EXPECT_TRUE(file) << "missing test file ramp_sampled_3x1.jpg";
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace jpeg_samples
