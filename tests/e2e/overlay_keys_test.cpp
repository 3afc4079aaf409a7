#include <gtest/gtest.h>

#include <sstream>

#include "picture_measures.h"
#include "vantorel_session.h"

namespace {

using OverlayKeysTest = VantorelSession;

Rect textBoundsOf(const ScreenImage& image) {
    return yellowBounds(image).value_or(Rect{});
}

PictureJudge helpInsteadOf(const Rect& statistics) {
    return [statistics](const ScreenImage& image) -> std::string {
        const Rect text = textBoundsOf(image);
        return looksLikeHelp(text, statistics)
                   ? ""
                   : "yellow text " + describe(text) + ", statistics were " + describe(statistics);
    };
}

PictureJudge textLike(const Rect& reference) {
    return [reference](const ScreenImage& image) -> std::string {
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
    return [wood](const ScreenImage& image) -> std::string {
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
    const Rect statistics = textBoundsOf(screenshot("statistics"));

    tapKey("h");
    ASSERT_TRUE(waitForPicture("help", helpInsteadOf(statistics), seconds(5)));

    tapKey("h");
    EXPECT_TRUE(waitForPicture("statistics-again", textLike(statistics), seconds(5)));
}

TEST_F(OverlayKeysTest, TTakesTheWoodsColourAwayAndAgainBringsItBack) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    ASSERT_TRUE(waitForPicture("wood", floorColourfulness(true), seconds(1)));

    tapKey("t");
    ASSERT_TRUE(waitForPicture("without-colour-map", floorColourfulness(false), seconds(5)));

    tapKey("t");
    EXPECT_TRUE(waitForPicture("wood-again", floorColourfulness(true), seconds(5)));
}

}  // namespace
