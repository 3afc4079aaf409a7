// SPDX-License-Identifier: Zlib
#pragma once

// The GL 3.3 core context that the device draws with, and what the adapter can do, read from
// GL itself. Native-internal.

#include <SDL.h>
#include <epoxy/gl.h>

#include <vector>

// A 3.3 core context made current on window, or null (with the reason on stderr) when the
// driver cannot offer one with what the device needs (framebuffer objects, clip control).
SDL_GLContext createCoreContext(SDL_Window* window);

// The current context's sample counts for a renderbuffer format, highest first.
std::vector<GLint> renderbufferSampleCounts(GLenum internalFormat);
// The current context's highest anisotropy, 0 without the anisotropic filtering extension.
GLint maxTextureAnisotropy();
