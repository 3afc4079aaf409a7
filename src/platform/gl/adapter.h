// SPDX-License-Identifier: Zlib
#pragma once

// The Direct3D object both drawing backends share (direct3d.cpp here): the default adapter's
// display mode and multisample support, the argument checks of CreateDevice, and the return
// codes of direct3d.h. Underneath, each backend reads what its GL offers and makes its device.
// Backend-internal: app code never includes this.

#include <vector>

#include "gl_api.h"
#include "platform/direct3d.h"

// The sample counts the adapter can render with, highest first, read once when the Direct3D
// object is made.
struct AdapterSamples {
    std::vector<GLint> color;
    std::vector<GLint> depthStencil;
};

// Each backend defines these two; the window system runs when they are called.
// Reads the sample counts for GL_RGBA8 and GL_DEPTH24_STENCIL8 renderbuffers; false, with the
// reason on stderr, when no GL context can be had.
bool readAdapterSamples(AdapterSamples& samples);
// Makes the device on the program's live window; null with result set on failure.
IDirect3DDevice9* createAdapterDevice(HWND window, D3DPRESENT_PARAMETERS* parameters,
                                      HRESULT* result);
