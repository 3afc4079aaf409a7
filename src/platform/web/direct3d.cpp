// SPDX-License-Identifier: Zlib
// The adapter under the shared Direct3D object: the page's WebGL 2 context, the sample counts
// the browser reports for it, and the device on the canvas.

#include <cstdio>

#include "platform/gl/adapter.h"
#include "platform/gl/gl_dialect.h"
#include "platform/web/backend.h"
#include "platform/web/device.h"

bool readAdapterSamples(AdapterSamples& samples) {
    if (adapterContext(*webBackend()) == 0) {
        std::fprintf(stderr, "Vantorel: this browser offers no WebGL 2 context\n");
        reportNoWebGl2();
        return false;
    }
    samples.color = renderbufferSampleCounts(GL_RGBA8);
    samples.depthStencil = renderbufferSampleCounts(GL_DEPTH24_STENCIL8);
    return true;
}

IDirect3DDevice9* createAdapterDevice(HWND window, D3DPRESENT_PARAMETERS* parameters,
                                      HRESULT* result) {
    return WebDevice::create(*webWindow(window), webBackend()->context, parameters, result);
}
