// SPDX-License-Identifier: Zlib
#pragma once

// The web rendering device: the GL device (platform/gl/device.h) on the page's WebGL 2
// context, presenting into the canvas. Web-internal.
//
// A lost context (webglcontextlost) makes the device lost, as a lost device on the desktop;
// once the browser gives it back, the Reset the program then makes remakes every GL object.
//
// WebGL has no clip control: the effects' vertex stages are translated to ES's clip depth of
// -1 to 1 (gl_dialect.cpp), so the device's conventions hold as on the desktop.

#include <emscripten/html5.h>

#include "platform/gl/device.h"
#include "platform/web/backend.h"

class WebDevice final : public GlDevice {
  public:
    // Fills a zero back-buffer width or height from the canvas; null with result set on
    // failure.
    static WebDevice* create(WebWindow& window, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context,
                             D3DPRESENT_PARAMETERS* parameters, HRESULT* result);

  private:
    WebDevice(WebWindow& window, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context);
    ~WebDevice() override;

    HWND deviceWindow() override;
    void clientSize(int& width, int& height) override;
    bool applyPresentationMode(const D3DPRESENT_PARAMETERS& parameters) override;
    bool contextLost() override;
    bool lossTakesObjects() override;
    bool presentationSize(int& width, int& height) override;
    void swapBuffers() override;

    WebWindow& window_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
    // The backend's count of context losses this device has seen.
    unsigned lossesSeen_ = 0;
};
