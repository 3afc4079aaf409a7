// SPDX-License-Identifier: Zlib
#pragma once

#include <optional>
#include <string>

#include "picture.h"

// What the end-to-end tests read from a screenshot of the program's window.

// The overlay text is drawn in opaque yellow; only its antialiased edges are darker.
bool isTextYellow(Rgb pixel);
// The sky is the clear colour, black; the floor is never that dark, not even in its shade.
bool isSky(Rgb pixel);

// The smallest rectangle holding every yellow text pixel, in image coordinates.
std::optional<Rect> yellowBounds(const Picture& image);
// The help has 22 lines and its longest is much longer than any of the 15 of the statistics,
// so its block of text is both taller and wider.
bool looksLikeHelp(const Rect& text, const Rect& statistics);
// The statistics' line pitch in pixels, from their first line's top row to their last line's
// (both begin with a capital letter), or 0 without text; at 96 dots per inch it is about
// BASE_LINE_PITCH.
double statisticsLinePitch(const Picture& image);
inline constexpr double BASE_LINE_PITCH = 15;
// The share, 0 to 1, of the pixels in the area that pass the test.
double shareOf(const Picture& image, const Rect& area, bool (*test)(Rgb));
// How far the mean colour is from grey: its largest channel minus its smallest.
double colourfulness(const MeanColour& colour);

// The first row from the top in column that is not sky: where the floor meets the sky.
std::optional<int> floorTop(const Picture& image, int column);

// A straight line fitted to the floor's top edge over a range of columns, in rows per column.
struct EdgeLine {
    double slope = 0;
    double rowAtCentre = 0;    // the fitted row at the middle of the column range
    double worstResidual = 0;  // the largest distance of a measured row from the line
    int columns = 0;           // how many columns had floor in them
};
EdgeLine floorEdge(const Picture& image, int firstColumn, int lastColumn);
std::string describe(const EdgeLine& line);
