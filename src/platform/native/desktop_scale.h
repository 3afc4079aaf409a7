// SPDX-License-Identifier: Zlib
#pragma once

// The dots per inch the desktop asks text to be drawn at, which sizes the overlay's font.
// Native-internal.

#include <SDL.h>

// In this order: the X resources' Xft.dpi, which X11 desktops set to their scale; on Wayland,
// 96, since the compositor itself scales the window by its output's scale; SDL's dots per inch
// of the display; else 96.
// window, when there is one, lends SDL's connection to the X server for the question.
int desktopDotsPerInch(int display, SDL_Window* window);
