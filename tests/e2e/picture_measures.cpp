// SPDX-License-Identifier: Zlib
#include "picture_measures.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

// Turns a screenshot into the few numbers the tests judge: where the yellow text lies, how its
// lines are spaced, and where the floor meets the sky. Two pixel tests, isTextYellow and isSky,
// carry the rest: the text measures look for yellow, and the floor measures take the first pixel
// in a column that is not sky. When there is nothing to measure, the result is an empty optional
// or zero.
bool isTextYellow(Rgb pixel) {
    return pixel.r >= 200 && pixel.g >= 200 && pixel.b <= 60;
}

bool isSky(Rgb pixel) {
    return pixel.r <= 3 && pixel.g <= 3 && pixel.b <= 3;
}

std::optional<Rect> yellowBounds(const Picture& image) {
    // The bounds start inside out, so the first yellow pixel sets all four; right stays at -1 when
    // there is none.
    int left = image.width();
    int top = image.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isTextYellow(image.at(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return std::nullopt;
    }
    // Both ends are inclusive, hence the added 1: columns 10 to 14 are 5 wide.
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

bool looksLikeHelp(const Rect& text, const Rect& statistics) {
    // At a pitch of 15, the 15 statistics lines are about 225 high, which puts the limit at 300;
    // the help's 22 lines reach about 330.
    return text.height > statistics.height * 4 / 3 && text.width > statistics.width * 4 / 3;
}

namespace {

// The statistics' 15 lines.
constexpr int STATISTICS_LINES = 15;

bool rowHasYellow(const Picture& image, const Rect& area, int row) {
    for (int x = area.x; x < area.x + area.width; ++x) {
        if (isTextYellow(image.at(x, row))) {
            return true;
        }
    }
    return false;
}

}  // namespace

// An empty line sets the last line apart from the others: its top is the top of the last run
// of rows with text in them.
double statisticsLinePitch(const Picture& image) {
    const std::optional<Rect> text = yellowBounds(image);
    if (!text) {
        return 0;
    }
    // Starts on the bottom row, which holds yellow by the meaning of the bounds, and climbs until
    // the row above has none.
    int lastLineTop = text->y + text->height - 1;
    while (lastLineTop > text->y && rowHasYellow(image, *text, lastLineTop - 1)) {
        --lastLineTop;
    }
    // Fifteen lines have 14 steps between their tops: from 10 to 220 the pitch is 15.
    return static_cast<double>(lastLineTop - text->y) / (STATISTICS_LINES - 1);
}

double shareOf(const Picture& image, const Rect& area, bool (*test)(Rgb)) {
    long passing = 0;
    long total = 0;
    // Only the right and bottom are clipped to the picture, so the area must not start at a
    // negative coordinate. Pixels cut off do not count in the total.
    for (int y = area.y; y < area.y + area.height && y < image.height(); ++y) {
        for (int x = area.x; x < area.x + area.width && x < image.width(); ++x) {
            passing += test(image.at(x, y)) ? 1 : 0;
            ++total;
        }
    }
    return total == 0 ? 0.0 : static_cast<double>(passing) / static_cast<double>(total);
}

double colourfulness(const MeanColour& colour) {
    return std::max({colour.r, colour.g, colour.b}) - std::min({colour.r, colour.g, colour.b});
}

std::optional<int> floorTop(const Picture& image, int column) {
    for (int y = 0; y < image.height(); ++y) {
        if (!isSky(image.at(column, y))) {
            return y;
        }
    }
    return std::nullopt;
}

EdgeLine floorEdge(const Picture& image, int firstColumn, int lastColumn) {
    std::vector<double> columns;
    std::vector<double> rows;
    for (int x = std::max(firstColumn, 0); x <= lastColumn && x < image.width(); ++x) {
        if (const std::optional<int> row = floorTop(image, x)) {
            columns.push_back(x);
            rows.push_back(*row);
        }
    }
    EdgeLine line;
    line.columns = static_cast<int>(columns.size());
    // One point fixes no slope, and its variance of 0 would be the divisor below.
    if (columns.size() < 2) {
        return line;
    }
    const double count = static_cast<double>(columns.size());
    double meanX = 0;
    double meanY = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        meanX += columns[i] / count;
        meanY += rows[i] / count;
    }
    double covariance = 0;
    double variance = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        covariance += (columns[i] - meanX) * (rows[i] - meanY);
        variance += (columns[i] - meanX) * (columns[i] - meanX);
    }
    // Least squares of rows on columns: columns 0, 1, 2 with rows 10, 12, 14 give 4 / 2, a slope
    // of 2.
    line.slope = covariance / variance;
    // The middle of the range asked for, even if some of its columns had no floor or lay outside
    // the picture.
    const double centre = (firstColumn + lastColumn) / 2.0;
    line.rowAtCentre = meanY + line.slope * (centre - meanX);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const double fitted = meanY + line.slope * (columns[i] - meanX);
        line.worstResidual = std::max(line.worstResidual, std::abs(rows[i] - fitted));
    }
    return line;
}

std::string describe(const EdgeLine& line) {
    std::ostringstream text;
    text.precision(3);
    text << std::fixed << "floor edge over " << line.columns << " columns: slope " << line.slope
         << " rows per column, row " << line.rowAtCentre << " at the middle, worst residual "
         << line.worstResidual;
    return text.str();
}
