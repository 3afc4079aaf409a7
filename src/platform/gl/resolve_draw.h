// SPDX-License-Identifier: Zlib
#pragma once

// Where GL has multisampled textures, the back buffer's multisampled colour is one, and Present
// resolves it into a window of its size with a draw of the device's own instead of a blit: a
// driver may blit through a shader of its own that it builds anew in every process, while it
// can keep the device's shader from one run to the next. Each drawing backend defines these
// for the GL it links (native/gl_resolve.cpp, web/gl_dialect.cpp). Backend-internal.

#include "gl_api.h"

struct ResolveDraw {
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLsizei samples = 0;  // the sample count the program averages
};

// A multisampled RGBA8 colour texture attached to the bound framebuffer's first colour
// attachment, or 0 where GL has none.
GLuint attachMultisampleColorTexture(GLsizei width, GLsizei height, GLsizei samples);
// Averages each pixel's samples of texture into the pixels of the bound draw framebuffer that
// the viewport covers (the device's, over the back buffer: the window has its size), making
// the draw's program and vertex array first where draw has none for that many samples. It
// changes the state SavedDrawState holds, which the caller saves and puts back, and nothing
// else. False when it drew nothing.
bool drawResolve(ResolveDraw& draw, GLuint texture, GLsizei samples);
