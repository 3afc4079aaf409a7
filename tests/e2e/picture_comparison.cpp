// SPDX-License-Identifier: Zlib
#include "picture_comparison.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

// Compares two pictures pixel by pixel, taking the largest of the three channel differences as a
// pixel's difference. compare sums this up as numbers, describe puts them into words for a failed
// test, and differencePicture draws where the pixels differ. All of them apply the same
// PIXEL_TOLERANCE.
int channelDifference(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

}  // namespace

PictureDifference compare(const Picture& actual, const Picture& expected) {
    PictureDifference difference;
    difference.sameSize =
        actual.width() == expected.width() && actual.height() == expected.height();
    if (!difference.sameSize || actual.width() == 0) {
        return difference;
    }
    long differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const int channel = channelDifference(actual.at(x, y), expected.at(x, y));
            // Pixels 10, 20, 30 and 12, 20, 27 differ by 3 and count; a difference of exactly 2
            // does not, though it still enters largest.
            differing += channel > PIXEL_TOLERANCE ? 1 : 0;
            difference.largest = std::max(difference.largest, channel);
        }
    }
    difference.differingShare =
        static_cast<double>(differing) / (static_cast<double>(actual.width()) * actual.height());
    return difference;
}

std::string describe(const PictureDifference& difference) {
    if (!difference.sameSize) {
        return "the pictures differ in size";
    }
    std::ostringstream text;
    text << difference.differingShare * 100 << "% of the pixels differ by more than "
         << PIXEL_TOLERANCE << " levels, the largest difference is " << difference.largest;
    return text.str();
}

// Both pictures are read at the actual one's coordinates, so compare sizes first.
Picture differencePicture(const Picture& actual, const Picture& expected) {
    Picture picture(actual.width(), actual.height());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const int channel = channelDifference(actual.at(x, y), expected.at(x, y));
            // The added 64 keeps slight differences visible: 3 becomes 76, and from 48 on the
            // level is capped at 255.
            const auto level = static_cast<std::uint8_t>(
                channel > PIXEL_TOLERANCE ? std::min(255, 64 + channel * 4) : 0);
            picture.set(x, y, {level, level, level});
        }
    }
    return picture;
}
