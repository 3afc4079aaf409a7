// SPDX-License-Identifier: Zlib
#include "platform/native/device.h"

#include "platform/native/gl_context.h"
#include "platform/native/size_limits.h"

// Without robustness a context can never be reset under the program.
static GLenum graphicsResetStatus() {
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    if ((flags & GL_CONTEXT_FLAG_ROBUST_ACCESS_BIT) == 0 ||
        (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_KHR_robustness"))) {
        return GL_NO_ERROR;
    }
    return glGetGraphicsResetStatus();
}

// A given context that cannot be made current is given up for one of the device's own.
static SDL_GLContext deviceContext(SDL_Window* window, SDL_GLContext given) {
    if (given != nullptr) {
        if (SDL_GL_MakeCurrent(window, given) == 0) {
            return given;
        }
        SDL_GL_DeleteContext(given);
    }
    return createCoreContext(window);
}

NativeDevice* NativeDevice::create(NativeWindow& window, D3DPRESENT_PARAMETERS* parameters,
                                   HRESULT* result, SDL_GLContext context) {
    context = deviceContext(window.sdlWindow, context);
    if (context == nullptr) {
        *result = D3DERR_NOTAVAILABLE;
        return nullptr;
    }
    NativeDevice* device = new NativeDevice(window, context);
    *result = device->applyPresentParameters(parameters);
    if (FAILED(*result)) {
        device->Release();
        // Not a leak: that was the only reference, so Release deleted the device.
        return nullptr;  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)
    }
    return device;
}

NativeDevice::NativeDevice(NativeWindow& window, SDL_GLContext context)
    : readResetStatus(graphicsResetStatus), window_(window), context_(context) {
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
}

NativeDevice::~NativeDevice() {
    SDL_GL_MakeCurrent(window_.sdlWindow, context_);
    freeFramebuffers();
    // A released device gives the window back from full screen.
    leaveDesktopFullScreen(window_);
    SDL_GL_MakeCurrent(window_.sdlWindow, nullptr);
    SDL_GL_DeleteContext(context_);
}

NativeDevice* nativeDevice(IDirect3DDevice9* device) {
    return dynamic_cast<NativeDevice*>(device);
}

HWND NativeDevice::deviceWindow() {
    return windowHandle(window_);
}

void NativeDevice::clientSize(int& width, int& height) {
    SDL_GL_GetDrawableSize(window_.sdlWindow, &width, &height);
}

bool NativeDevice::applyPresentationMode(const D3DPRESENT_PARAMETERS& parameters) {
    if (!(parameters.Windowed ? leaveDesktopFullScreen(window_)
                              : enterDesktopFullScreen(window_))) {
        return false;
    }
    // Not every driver can turn the retrace wait off or on; presenting works either way.
    SDL_GL_SetSwapInterval(parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0
                                                                                            : 1);
    return true;
}

bool NativeDevice::contextLost() {
    return readResetStatus != nullptr && readResetStatus() != GL_NO_ERROR;
}

// A reset status that clears is taken to leave the context and its objects as they were:
// robust contexts that lose everything cannot be produced here to show otherwise.
bool NativeDevice::lossTakesObjects() {
    return false;
}

// The window system sizes its buffers for the window to its client area: a window beyond the
// limit, which the backend sizes back when it hears of it, is not drawn into. Its latest size
// is asked for now, not at the frame's start, since a resize may have come while the frame
// was drawn.
bool NativeDevice::presentationSize(int& width, int& height) {
    SDL_PumpEvents();
    if (!withinClientSizeLimit(window_)) {
        return false;
    }
    SDL_GL_GetDrawableSize(window_.sdlWindow, &width, &height);
    return true;
}

void NativeDevice::swapBuffers() {
    SDL_GL_SwapWindow(window_.sdlWindow);
}
