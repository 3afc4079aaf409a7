// SPDX-License-Identifier: Zlib
#pragma once

// The text over the scene: the key help or the live statistics, in the window's top-left
// corner.

#include <string>

// True shows the key help, false the statistics.
extern bool helpVisible;

// The overlay's whole text from the current values, without drawing it.
std::string composeOverlayText();

// Draws the composed text in yellow, just inside the client area's top-left corner.
void drawText();
