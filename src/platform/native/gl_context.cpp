// SPDX-License-Identifier: Zlib
#include "platform/native/gl_context.h"

#include <cstdio>

// What SDL says it made is not what the driver gave: ask GL itself.
static bool offersDeviceFeatures() {
    // epoxy packs the version as ten times major plus minor, so 4.1 reads as 41. Clip control is
    // core from 4.5; a 4.1 context passes only with the extension.
    return epoxy_is_desktop_gl() && epoxy_gl_version() >= 33 &&
           (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
}

// SDL keeps these attributes between calls, so each attempt sets all of them again.
static SDL_GLContext tryContext(SDL_Window* window, int flags) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, flags);
    // Follows the flag, so that the retry with flags 0 also drops the request for reset
    // notification left by the first attempt.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION,
                        (flags & SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG) != 0
                            ? SDL_GL_CONTEXT_RESET_LOSE_CONTEXT
                            : SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
    return SDL_GL_CreateContext(window);
}

SDL_GLContext createCoreContext(SDL_Window* window) {
    // A robust context reports a GPU reset; a driver without robustness still does.
    SDL_GLContext context = tryContext(window, SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG);
    if (context == nullptr) {
        context = tryContext(window, 0);
    }
    if (context == nullptr) {
        std::fprintf(stderr,
                     "Vantorel: the graphics driver offers no OpenGL 3.3 core context: %s\n",
                     SDL_GetError());
        return nullptr;
    }
    // The context must be current before offersDeviceFeatures runs, since epoxy queries whichever
    // context is current; the || keeps that order.
    if (SDL_GL_MakeCurrent(window, context) != 0 || !offersDeviceFeatures()) {
        std::fprintf(stderr,
                     "Vantorel: the graphics driver's OpenGL context lacks what drawing needs "
                     "(3.3 core with clip control)\n");
        // Deleted here because the caller gets null and has no handle to free.
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    return context;
}
