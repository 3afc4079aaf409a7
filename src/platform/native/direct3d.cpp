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

// A context costs as much to make as the device's own would: read on the program's window,
// where there is one, the counts come from a context that the first device there then draws
// with. Before the window exists they are read on a hidden window of its own, whose context
// goes with it. The thread's current context is left as it was.
static SDL_GLContext adapterContext(NativeBackend& backend, SDL_Window*& window) {
    const bool programWindow = backend.windowCreated && !backend.window.destroyed;
    if (programWindow && backend.adapterContext != nullptr) {
        window = backend.window.sdlWindow;
        return SDL_GL_MakeCurrent(window, backend.adapterContext) == 0 ? backend.adapterContext
                                                                       : nullptr;
    }
    window = programWindow ? backend.window.sdlWindow
                           : SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                              1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        return nullptr;
    }
    SDL_GLContext context = createCoreContext(window);
    if (programWindow) {
        backend.adapterContext = context;
    }
    return context;
}

bool readAdapterSamples(AdapterSamples& samples) {
    NativeBackend& backend = *nativeBackend();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_Window* window = nullptr;
    SDL_GLContext context = adapterContext(backend, window);
    if (context != nullptr) {
        samples.color = renderbufferSampleCounts(GL_RGBA8);
        samples.depthStencil = renderbufferSampleCounts(GL_DEPTH24_STENCIL8);
    }
    SDL_GL_MakeCurrent(previousWindow, previous);
    if (window != nullptr && window != backend.window.sdlWindow) {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
    }
    return context != nullptr;
}

// The first device on the window takes the context the sample counts were read from.
IDirect3DDevice9* createAdapterDevice(HWND window, D3DPRESENT_PARAMETERS* parameters,
                                      HRESULT* result) {
    NativeBackend& backend = *nativeBackend();
    SDL_GLContext context = backend.adapterContext;
    backend.adapterContext = nullptr;
    return NativeDevice::create(*nativeWindow(window), parameters, result, context);
}
