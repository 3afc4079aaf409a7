// SPDX-License-Identifier: Zlib
#pragma once

// The Direct3D object and the one rendering device, with the presentation parameters of its
// creation and of every reset.

#include "platform/direct3d.h"

extern IDirect3D9* direct3d;
extern IDirect3DDevice9* device;
extern D3DPRESENT_PARAMETERS presentParams;
extern bool enableVerticalSync;
extern UINT msaaSamples;
extern UINT maxAnisotropy;

// True when direct3d and device exist; on false both are empty.
bool initD3D();
// Writes the best multisample type and quality supported for both formats into type and
// quality, and sets msaaSamples.
void chooseBestMultiSampleType(D3DFORMAT backBufferFormat, D3DFORMAT depthStencilFormat,
                               BOOL windowed, D3DMULTISAMPLE_TYPE& type, DWORD& quality);
// The presentation interval that enableVerticalSync asks for.
UINT presentationInterval();
