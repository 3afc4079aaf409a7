// SPDX-License-Identifier: Zlib
// The adapter under the shared Direct3D object: its sample counts, read from a short-lived GL
// context when the object is made, and the device on the SDL window.

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/gl/adapter.h"
#include "platform/gl/gl_dialect.h"
#include "platform/native/backend.h"
#include "platform/native/device.h"
#include "platform/native/gl_context.h"
#include "platform/native/warm_up.h"

// A hidden window of its own: the program's window is not needed to learn what GL offers.
bool readAdapterSamples(AdapterSamples& samples) {
    SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                         SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (probe == nullptr) {
        return false;
    }
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = createCoreContext(probe);
    releaseWarmGlDriver();
    if (context != nullptr) {
        samples.color = renderbufferSampleCounts(GL_RGBA8);
        samples.depthStencil = renderbufferSampleCounts(GL_DEPTH24_STENCIL8);
        SDL_GL_DeleteContext(context);
    }
    if (previous != nullptr) {
        SDL_GL_MakeCurrent(previousWindow, previous);
    }
    SDL_DestroyWindow(probe);
    return context != nullptr;
}

IDirect3DDevice9* createAdapterDevice(HWND window, D3DPRESENT_PARAMETERS* parameters,
                                      HRESULT* result) {
    return NativeDevice::create(*nativeWindow(window), parameters, result);
}
