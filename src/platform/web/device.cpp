// SPDX-License-Identifier: Zlib
#include "platform/web/device.h"

#include <emscripten.h>

#include <algorithm>

WebDevice* WebDevice::create(WebWindow& window, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context,
                             D3DPRESENT_PARAMETERS* parameters, HRESULT* result) {
    WebDevice* device = new WebDevice(window, context);
    *result = device->applyPresentParameters(parameters);
    if (FAILED(*result)) {
        device->Release();
        return nullptr;
    }
    return device;
}

WebDevice::WebDevice(WebWindow& window, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context)
    : window_(window), context_(context) {
    if (const WebBackend* backend = webBackend()) {
        lossesSeen_ = backend->contextLosses;
    }
}

WebDevice::~WebDevice() {
    emscripten_webgl_make_context_current(context_);
    freeFramebuffers();
    // A released device gives the page back from full screen.
    leaveFullScreen();
}

HWND WebDevice::deviceWindow() {
    return windowHandle(window_);
}

void WebDevice::clientSize(int& width, int& height) {
    width = window_.canvasSize.width;
    height = window_.canvasSize.height;
}

// Full screen is the browser's to grant; the page follows whatever it decides. The browser
// paces the frames itself, whatever interval is asked for.
bool WebDevice::applyPresentationMode(const D3DPRESENT_PARAMETERS& parameters) {
    if (parameters.Windowed) {
        leaveFullScreen();
        return true;
    }
    return requestFullScreen();
}

// A loss the browser already made good between two tests counts too: its objects are gone.
bool WebDevice::contextLost() {
    const WebBackend* backend = webBackend();
    const bool lostSince = backend != nullptr && backend->contextLosses != lossesSeen_;
    if (backend != nullptr) {
        lossesSeen_ = backend->contextLosses;
    }
    return lostSince || emscripten_is_webgl_context_lost(context_) != 0;
}

bool WebDevice::lossTakesObjects() {
    return true;
}

bool WebDevice::presentationSize(int& width, int& height) {
    emscripten_webgl_get_drawing_buffer_size(context_, &width, &height);
    return true;
}

// The browser shows the canvas once the program yields; the page counts presented frames for
// whoever watches it.
void WebDevice::swapBuffers() {
    EM_ASM({ Module.presentedFrames = (Module.presentedFrames | 0) + 1; });
    if (WebBackend* backend = webBackend()) {
        notePresentedFrame(*backend);
    }
}
