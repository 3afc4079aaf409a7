#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "picture_measures.h"
#include "vantorel_session.h"

namespace {

using SteeringTest = VantorelSession;

// Columns right of the statistics, where the floor's edge meets nothing but the black sky.
constexpr int FIRST_EDGE_COLUMN = 400;
constexpr int LAST_EDGE_COLUMN = 940;

EdgeLine edgeOf(const ScreenImage& image) {
    return floorEdge(image, FIRST_EDGE_COLUMN, LAST_EDGE_COLUMN);
}

bool isLevel(const EdgeLine& edge) {
    return edge.columns == LAST_EDGE_COLUMN - FIRST_EDGE_COLUMN + 1 &&
           std::abs(edge.slope) < 0.01 && edge.worstResidual < 3;
}

PictureJudge levelEdge() {
    return [](const ScreenImage& image) {
        const EdgeLine edge = edgeOf(image);
        return isLevel(edge) ? "" : "wanted a level edge, saw " + describe(edge);
    };
}

// Waits until two screenshots in a row show the same edge: the motion has come to rest.
PictureJudge restingEdge(EdgeLine* last) {
    return [last](const ScreenImage& image) -> std::string {
        const EdgeLine edge = edgeOf(image);
        const bool resting = std::abs(edge.rowAtCentre - last->rowAtCentre) < 0.5 &&
                             std::abs(edge.slope - last->slope) < 0.001;
        *last = edge;
        return resting ? "" : "still moving: " + describe(edge);
    };
}

// The first column, from the left, whose floor reaches highest: the far corner of the floor.
int highestFloorColumn(const ScreenImage& image) {
    int best = -1;
    int bestRow = image.height();
    for (int x = 0; x < image.width(); ++x) {
        const int row = floorTop(image, x).value_or(image.height());
        if (row < bestRow) {
            bestRow = row;
            best = x;
        }
    }
    return best;
}

TEST_F(SteeringTest, HoldingWMovesTheViewForward) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    ScreenImage before;
    ASSERT_TRUE(waitForPicture("level-start", levelEdge(), seconds(1), &before));
    const EdgeLine start = edgeOf(before);

    holdKey("w", milliseconds(800));

    // Nearer the far edge, the edge sits lower in the picture: the floor comes toward the viewer.
    EXPECT_TRUE(waitForPicture(
        "moved-forward",
        [&start](const ScreenImage& image) -> std::string {
            const EdgeLine edge = edgeOf(image);
            if (isLevel(edge) && edge.rowAtCentre > start.rowAtCentre + 8) {
                return "";
            }
            return "edge at the start: " + describe(start) + "; now " + describe(edge);
        },
        seconds(5)));
}

TEST_F(SteeringTest, MouseMotionToTheRightTurnsTheViewRight) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    ASSERT_TRUE(waitForPicture("level-start", levelEdge(), seconds(1)));

    // 100 units at 0.3 degrees per unit: a turn of 30 degrees.
    moveMouse(10, 0, 10);

    // Turned right, the floor's far right corner comes into view right of the middle, and the
    // edge falls away from it on both sides.
    EdgeLine last;
    ScreenImage turned;
    ASSERT_TRUE(waitForPicture("turned", restingEdge(&last), seconds(5), &turned));
    const int corner = highestFloorColumn(turned);
    EXPECT_GT(corner, turned.width() / 2 + 40) << "highest floor in column " << corner;
    EXPECT_LT(corner, turned.width() - 40) << "highest floor in column " << corner;
    const int left = floorTop(turned, 0).value_or(-1);
    const int top = floorTop(turned, corner).value_or(-1);
    EXPECT_GT(left, top + 20) << "floor begins in row " << left << " at the left edge and in row "
                              << top << " at the corner";
}

TEST_F(SteeringTest, SpaceAndSidewaysMotionTiltTheHorizonAndSpaceLevelsIt) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    ASSERT_TRUE(waitForPicture("level-start", levelEdge(), seconds(1)));

    tapKey("space");
    // In flight, sideways motion rolls: 50 units bank right by 15 degrees.
    moveMouse(10, 0, 5);

    EdgeLine last;
    ScreenImage banked;
    ASSERT_TRUE(waitForPicture("banked", restingEdge(&last), seconds(5), &banked));
    const EdgeLine tilted = edgeOf(banked);
    // Banking right turns the picture anticlockwise: the edge climbs toward the right.
    EXPECT_LT(tilted.slope, -std::tan(10 * M_PI / 180)) << describe(tilted);
    EXPECT_GT(tilted.slope, -std::tan(20 * M_PI / 180)) << describe(tilted);
    EXPECT_LT(tilted.worstResidual, 3) << describe(tilted);

    tapKey("space");
    EXPECT_TRUE(waitForPicture("levelled", levelEdge(), seconds(5)));
}

}  // namespace
