// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include "picture_measures.h"
#include "vantorel_session.h"

namespace {

using OverlayKeysTest = VantorelSession;

// Presses the overlay's keys in a running program and judges the pictures that follow. The judges
// return an empty string for a picture they accept and otherwise the reason they do not. Text is
// judged by the bounds of its yellow pixels, the floor by the mean colour of a fixed band. Each
// test first waits for a known starting picture, so that a later change can be put down to the
// key.
Rect textBoundsOf(const Picture& image) {
    return yellowBounds(image).value_or(Rect{});
}

PictureJudge helpInsteadOf(const Rect& statistics) {
    return [statistics](const Picture& image) -> std::string {
        const Rect text = textBoundsOf(image);
        return looksLikeHelp(text, statistics)
                   ? ""
                   : "yellow text " + describe(text) + ", statistics were " + describe(statistics);
    };
}

// Accepts text within 2 pixels of the reference in position and height, but within 12 in width:
// for a reference 200 wide, 188 to 212 will do.
PictureJudge textLike(const Rect& reference) {
    return [reference](const Picture& image) -> std::string {
        const Rect text = textBoundsOf(image);
        const bool close = std::abs(text.x - reference.x) <= 2 &&
                           std::abs(text.y - reference.y) <= 2 &&
                           std::abs(text.width - reference.width) <= 12 &&
                           std::abs(text.height - reference.height) <= 2;
        return close ? "" : "yellow text " + describe(text) + ", wanted " + describe(reference);
    };
}

// The floor's band below the text: wood is brown, the white stand-in texture is grey.
const Rect FLOOR_BAND = {0, 440, 960, 100};

PictureJudge floorColourfulness(bool wood) {
    return [wood](const Picture& image) -> std::string {
        const MeanColour colour = meanColour(image, FLOOR_BAND);
        const double amount = colourfulness(colour);
        // Amounts between 6 and 20 satisfy neither judge, so a half-changed floor is not taken for
        // either state. A mean of 90, 70, 55 gives 35, which is wood.
        if (wood ? amount >= 20 : amount <= 6) {
            return "";
        }
        return std::string(wood ? "wanted wood's colour" : "wanted grey") + ", floor has " +
               describe(colour);
    };
}

// The rows of the first line of yellow text: from its top to the first row without yellow.
Rect firstTextLine(const Picture& image) {
    const Rect text = textBoundsOf(image);
    // With text from row 10 and yellow in rows 10 to 21, bottom stops at 22 and the line is 12
    // high. Without text the height is 0 and the loop never starts.
    int bottom = text.y;
    while (bottom < text.y + text.height &&
           shareOf(image, {text.x, bottom, text.width, 1}, isTextYellow) > 0) {
        ++bottom;
    }
    return {text.x, text.y, text.width, bottom - text.y};
}

// The area must lie inside both pictures, since nothing is clipped here. An empty area counts as
// the same.
bool samePixels(const Picture& a, const Picture& b, const Rect& area) {
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            const Rgb p = a.at(x, y);
            const Rgb q = b.at(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(OverlayKeysTest, HShowsTheHelpAndAgainTheStatistics) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    // The frame rate is counted once a second and shows 0 until then: wait for the first real
    // count on the picture, a change in the first line.
    const Picture first = screenshot("first-count");
    const Rect rateLine = firstTextLine(first);
    Picture counted;
    ASSERT_TRUE(waitForPicture(
        "statistics",
        [&](const Picture& image) -> std::string {
            // The sizes are compared first because samePixels reads both pictures at the same
            // coordinates.
            return image.width() == first.width() && image.height() == first.height() &&
                           !samePixels(image, first, rateLine)
                       ? ""
                       : "the frame rate's line as at the start, in " + describe(rateLine);
        },
        &counted));
    // Measured on the picture with the real count, since its digits can change the width of the
    // text.
    const Rect statistics = textBoundsOf(counted);

    ASSERT_TRUE(pressUntil("h", "help", helpInsteadOf(statistics)));
    ASSERT_TRUE(pressUntil("h", "statistics-again", textLike(statistics)));
}

TEST_F(OverlayKeysTest, TTakesTheWoodsColourAwayAndAgainBringsItBack) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    // Were the floor still grey here, the next check could pass without T having done anything.
    ASSERT_TRUE(waitForPicture("wood", floorColourfulness(true)));

    ASSERT_TRUE(pressUntil("t", "without-colour-map", floorColourfulness(false)));
    ASSERT_TRUE(pressUntil("t", "wood-again", floorColourfulness(true)));
}

}  // namespace
