// SPDX-License-Identifier: Zlib
#pragma once

// The GL 3.3 core context that the device draws with. Native-internal.

#include <SDL.h>
#include <epoxy/gl.h>

// A 3.3 core context made current on window, or null (with the reason on stderr) when the
// driver cannot offer one with what the device needs (framebuffer objects, clip control).
SDL_GLContext createCoreContext(SDL_Window* window);
