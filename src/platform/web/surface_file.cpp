// SPDX-License-Identifier: Zlib
// Surfaces saved as picture files: the page has no folder a user could open a saved picture
// from, so it offers none.

#include "platform/d3dx.h"

HRESULT D3DXSaveSurfaceToFileA(LPCSTR, D3DXIMAGE_FILEFORMAT, IDirect3DSurface9*,
                               const PALETTEENTRY*, const RECT*) {
    return D3DERR_NOTAVAILABLE;
}
