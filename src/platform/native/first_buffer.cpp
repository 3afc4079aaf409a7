// SPDX-License-Identifier: Zlib
#include "platform/native/first_buffer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>

#include "platform/gl/gl_helpers.h"

// Gives a window its first black frame where the video driver is Wayland, and leaves the window
// alone elsewhere. The frame is drawn with the GL context already current on that window, so the
// GL state changed for the clear is saved before it and restored before the buffers are swapped.
static bool mapsOnlyWithABuffer() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "wayland") == 0;
}

// The device keeps its own framebuffer bound and its own clear colour: both are put back.
static void clearWindowToBlack() {
    GLint drawFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    GLfloat clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    GLboolean colorMask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;

    // Framebuffer 0 is the window's own. The scissor test and the colour mask both restrict
    // glClear, so either could leave part of the old contents standing.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    setCapability(GL_SCISSOR_TEST, scissor);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
}

void presentFirstBuffer(NativeWindow& window) {
    // GL calls act on whatever context is current, so one belonging to another window must not be
    // used here.
    if (!mapsOnlyWithABuffer() || SDL_GL_GetCurrentContext() == nullptr ||
        SDL_GL_GetCurrentWindow() != window.sdlWindow) {
        return;
    }
    clearWindowToBlack();
    SDL_GL_SwapWindow(window.sdlWindow);
}
