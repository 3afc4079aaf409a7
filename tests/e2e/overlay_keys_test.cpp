// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <thread>

#include "picture_measures.h"
#include "vantorel_session.h"

namespace {

using OverlayKeysTest = VantorelSession;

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
        if (wood ? amount >= 20 : amount <= 6) {
            return "";
        }
        return std::string(wood ? "wanted wood's colour" : "wanted grey") + ", floor has " +
               describe(colour);
    };
}

TEST_F(OverlayKeysTest, HShowsTheHelpAndAgainTheStatistics) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    // The frame rate is counted once a second: wait for a real count on the picture.
    std::this_thread::sleep_for(milliseconds(1200));
    const Rect statistics = textBoundsOf(screenshot("statistics"));

    ASSERT_TRUE(pressUntil("h", "help", helpInsteadOf(statistics), seconds(5)));
    ASSERT_TRUE(pressUntil("h", "statistics-again", textLike(statistics), seconds(5)));
}

TEST_F(OverlayKeysTest, TTakesTheWoodsColourAwayAndAgainBringsItBack) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    ASSERT_TRUE(waitForPicture("wood", floorColourfulness(true), seconds(1)));

    ASSERT_TRUE(pressUntil("t", "without-colour-map", floorColourfulness(false), seconds(5)));
    ASSERT_TRUE(pressUntil("t", "wood-again", floorColourfulness(true), seconds(5)));
}

}  // namespace
