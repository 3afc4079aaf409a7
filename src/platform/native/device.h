// SPDX-License-Identifier: Zlib
#pragma once

// The native rendering device: the GL device (platform/gl/device.h) on an OpenGL 3.3 core
// context of the SDL window. Native-internal: app code never sees this header.
//
// Context: the device's GL context is made current on the calling thread by CreateDevice and
// stays current until the device is freed. The program draws from one thread only, so code
// that makes GL calls for the device needs no make-current of its own.
//
// Present draws nothing into a window beyond the client size limit (size_limits.h), which the
// backend sizes back. Clip depth runs 0 to 1 through glClipControl(GL_LOWER_LEFT,
// GL_ZERO_TO_ONE).

#include <SDL.h>

#include "platform/gl/device.h"
#include "platform/native/backend.h"

class NativeDevice final : public GlDevice {
  public:
    // Makes the back buffer for window, on context when one is given (a 3.3 core context
    // made on that window, which the device then owns) or else on a context of its own; fills
    // a zero back-buffer width or height in parameters from the window's client size. Returns
    // null with result set on failure (D3DERR_NOTAVAILABLE when no GL 3.3 context can be had).
    static NativeDevice* create(NativeWindow& window, D3DPRESENT_PARAMETERS* parameters,
                                HRESULT* result, SDL_GLContext context = nullptr);

    // Where the device reads the context's reset status (a glGetGraphicsResetStatus value).
    // A GPU reset cannot be produced on a software renderer, so tests put their own reader
    // here; by default it asks GL when the context supports robustness.
    GLenum (*readResetStatus)() = nullptr;

  private:
    NativeDevice(NativeWindow& window, SDL_GLContext context);
    ~NativeDevice() override;

    HWND deviceWindow() override;
    void clientSize(int& width, int& height) override;
    bool applyPresentationMode(const D3DPRESENT_PARAMETERS& parameters) override;
    bool contextLost() override;
    bool lossTakesObjects() override;
    bool presentationSize(int& width, int& height) override;
    void swapBuffers() override;

    NativeWindow& window_;
    SDL_GLContext context_;
};

// The native device behind a device interface, or null when it is another kind.
NativeDevice* nativeDevice(IDirect3DDevice9* device);
