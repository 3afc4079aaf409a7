// SPDX-License-Identifier: Zlib
// Surfaces saved as picture files.

#include <cstdint>
#include <new>
#include <vector>

#include "platform/d3dx.h"
#include "platform/native/png_file.h"

namespace {

// A locked surface's rows of B, G, R, X bytes as R, G, B rows.
std::vector<std::uint8_t> rgbRows(const D3DLOCKED_RECT& locked, UINT width, UINT height) {
    // The product starts as size_t, so it is not cut to 32 bits. A failed allocation throws, which
    // the caller catches in order to unlock.
    std::vector<std::uint8_t> rgb(std::size_t{3} * width * height);
    std::uint8_t* out = rgb.data();
    for (UINT row = 0; row < height; ++row) {
        // Pitch is signed and may exceed four bytes per texel, so each row is found from pBits and
        // not from the end of the row before.
        const auto* in = static_cast<const std::uint8_t*>(locked.pBits) +
                         static_cast<std::ptrdiff_t>(row) * locked.Pitch;
        for (UINT column = 0; column < width; ++column, in += 4) {
            *out++ = in[2];
            *out++ = in[1];
            *out++ = in[0];
        }
    }
    return rgb;
}

// Right and bottom are exclusive: 0 to 256 fits a surface 256 wide. Empty and reversed rectangles
// are refused, so the width and height taken from an accepted one are at least 1.
bool insideSurface(const RECT& rect, const D3DSURFACE_DESC& description) {
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           rect.right <= static_cast<LONG>(description.Width) &&
           rect.bottom <= static_cast<LONG>(description.Height);
}

}  // namespace

HRESULT D3DXSaveSurfaceToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT format,
                               IDirect3DSurface9* srcSurface, const PALETTEENTRY* palette,
                               const RECT* srcRect) {
    D3DSURFACE_DESC description = {};
    // The null test on srcSurface must stay ahead of GetDesc, which is called through it.
    if (destFile == nullptr || format != D3DXIFF_PNG || srcSurface == nullptr ||
        palette != nullptr || FAILED(srcSurface->GetDesc(&description))) {
        return D3DERR_INVALIDCALL;
    }
    // Both formats keep B, G, R in the first three of four bytes, which is what rgbRows reads; the
    // fourth byte, alpha or not, is dropped.
    if ((description.Format != D3DFMT_X8R8G8B8 && description.Format != D3DFMT_A8R8G8B8) ||
        (srcRect != nullptr && !insideSurface(*srcRect, description))) {
        return D3DERR_INVALIDCALL;
    }
    const RECT whole = {0, 0, static_cast<LONG>(description.Width),
                        static_cast<LONG>(description.Height)};
    const RECT& area = srcRect ? *srcRect : whole;
    const auto width = static_cast<UINT>(area.right - area.left);
    const auto height = static_cast<UINT>(area.bottom - area.top);
    D3DLOCKED_RECT locked = {};
    // The same rectangle goes to the lock, so pBits already points at the area's top left texel
    // and rgbRows counts from zero.
    const HRESULT lockResult = srcSurface->LockRect(&locked, srcRect, 0);
    if (FAILED(lockResult)) {
        return lockResult;
    }
    std::vector<std::uint8_t> rgb;
    try {
        rgb = rgbRows(locked, width, height);
    } catch (const std::bad_alloc&) {
        // The exception must not leave the surface locked: a NativeSurface refuses another
        // LockRect until it is unlocked.
        srcSurface->UnlockRect();
        return E_OUTOFMEMORY;
    }
    // The pixels are copied by now, so the lock ends before the file is written; locked.pBits must
    // not be used after this.
    srcSurface->UnlockRect();
    return writeRgbPng(destFile, width, height, rgb.data()) ? D3D_OK : E_FAIL;
}
