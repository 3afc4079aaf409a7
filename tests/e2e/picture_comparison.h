// SPDX-License-Identifier: Zlib
#pragma once

// Pictures compared with reference pictures: how much they differ, and a picture of where.

#include <string>

#include "picture.h"

// Pixels whose largest channel difference exceeds this count as differing. A replay on the
// same renderer draws the same pixels, so only rounding may differ; the floor is dimly lit,
// so a weaker normal map moves it by a few levels only.
inline constexpr int PIXEL_TOLERANCE = 2;

struct PictureDifference {
    bool sameSize = false;
    double differingShare = 0;  // of all pixels, 0 to 1, differing by more than PIXEL_TOLERANCE
    int largest = 0;            // the largest channel difference anywhere, 0 to 255
};
PictureDifference compare(const Picture& actual, const Picture& expected);
std::string describe(const PictureDifference& difference);

// Black where the pictures agree within the tolerance, the differing pixels brightened by
// their difference elsewhere; both of one size.
Picture differencePicture(const Picture& actual, const Picture& expected);
