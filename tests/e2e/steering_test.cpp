// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "picture_measures.h"
#include "vantorel_session.h"

namespace {

// Frames in a row with the same floor edge that show the view at rest, also when a smoothed
// mouse still carries the turn on for a few.
constexpr long RESTING_FRAMES = 10;

// Columns right of the statistics, where the floor's edge meets nothing but the black sky.
constexpr int FIRST_EDGE_COLUMN = 400;
constexpr int LAST_EDGE_COLUMN = 940;

EdgeLine edgeOf(const Picture& image) {
    return floorEdge(image, FIRST_EDGE_COLUMN, LAST_EDGE_COLUMN);
}

bool isLevel(const EdgeLine& edge) {
    return edge.columns == LAST_EDGE_COLUMN - FIRST_EDGE_COLUMN + 1 &&
           std::abs(edge.slope) < 0.01 && edge.worstResidual < 3;
}

PictureJudge levelEdge() {
    return [](const Picture& image) {
        const EdgeLine edge = edgeOf(image);
        return isLevel(edge) ? "" : "wanted a level edge, saw " + describe(edge);
    };
}

class SteeringTest : public VantorelSession {
  protected:
    // Accepts a screenshot once the edge has stayed the same over RESTING_FRAMES frames: the
    // turn has come to rest.
    PictureJudge restingEdge() {
        auto last = std::make_shared<EdgeLine>();
        auto since = std::make_shared<long>(x_->display().framesShown());
        return [this, last, since](const Picture& image) -> std::string {
            const EdgeLine edge = edgeOf(image);
            const long now = x_->display().framesShown();
            if (std::abs(edge.rowAtCentre - last->rowAtCentre) >= 0.5 ||
                std::abs(edge.slope - last->slope) >= 0.001) {
                *last = edge;
                *since = now;
            }
            return now - *since >= RESTING_FRAMES ? "" : "still moving: " + describe(edge);
        };
    }
};

// The column, right of the statistics, whose floor reaches highest: the floor's far corner.
int highestFloorColumn(const Picture& image) {
    int best = -1;
    int bestRow = image.height();
    for (int x = FIRST_EDGE_COLUMN; x <= LAST_EDGE_COLUMN; ++x) {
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
    Picture before;
    ASSERT_TRUE(waitForPicture("level-start", levelEdge(), &before));
    const EdgeLine start = edgeOf(before);

    // Nearer the far edge, the edge sits lower in the picture: the floor comes toward the viewer.
    // A slow frame may carry the camera so far that the edge passes below the picture; the text
    // shows that frames are still drawn.
    EXPECT_TRUE(pressUntil("w", "moved-forward", [&start](const Picture& image) -> std::string {
        const EdgeLine edge = edgeOf(image);
        const bool lower = isLevel(edge) && edge.rowAtCentre > start.rowAtCentre + 8;
        const bool passedBelow = edge.columns == 0 && yellowBounds(image);
        if (lower || passedBelow) {
            return "";
        }
        return "edge at the start: " + describe(start) + "; now " + describe(edge);
    }));
}

TEST_F(SteeringTest, MouseMotionToTheRightTurnsTheViewRight) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    ASSERT_TRUE(waitForPicture("level-start", levelEdge()));

    // 100 units at 0.3 degrees per unit: a turn of 30 degrees.
    moveMouse(10, 0, 10);

    // Turned right, the floor's far right corner comes into view right of the middle, and the
    // edge falls away from it on both sides.
    Picture turned;
    ASSERT_TRUE(waitForPicture("turned", restingEdge(), &turned));
    const int corner = highestFloorColumn(turned);
    EXPECT_GT(corner, turned.width() / 2 + 40) << "highest floor in column " << corner;
    EXPECT_LT(corner, LAST_EDGE_COLUMN - 100) << "highest floor in column " << corner;
    const int cornerRow = floorTop(turned, corner).value_or(-1);
    for (const int side : {FIRST_EDGE_COLUMN, LAST_EDGE_COLUMN}) {
        const int row = floorTop(turned, side).value_or(-1);
        EXPECT_GT(row, cornerRow + 10) << "floor begins in row " << row << " in column " << side
                                       << " and in row " << cornerRow << " at the corner";
    }
}

TEST_F(SteeringTest, SpaceAndSidewaysMotionTiltTheHorizonAndSpaceLevelsIt) {
    startProgram();
    ASSERT_TRUE(waitForFirstFrame());
    ASSERT_TRUE(waitForPicture("level-start", levelEdge()));

    tapKey("space");
    // In flight, sideways motion rolls: 50 units bank right by 15 degrees.
    moveMouse(10, 0, 5);

    Picture banked;
    ASSERT_TRUE(waitForPicture("banked", restingEdge(), &banked));
    const EdgeLine tilted = edgeOf(banked);
    // Banking right turns the picture anticlockwise: the edge climbs toward the right.
    EXPECT_LT(tilted.slope, -std::tan(10 * M_PI / 180)) << describe(tilted);
    EXPECT_GT(tilted.slope, -std::tan(20 * M_PI / 180)) << describe(tilted);
    EXPECT_LT(tilted.worstResidual, 3) << describe(tilted);

    tapKey("space");
    EXPECT_TRUE(waitForPicture("levelled", levelEdge()));
}

}  // namespace
