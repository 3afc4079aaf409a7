// SPDX-License-Identifier: Zlib
#pragma once

// Textures on the GL device: a GL texture with its whole mipmap chain, written through surfaces
// (LockRect and UnlockRect) or from an image file. Where GL cannot hand texels back (WebGL),
// the texture keeps a copy of its levels for locks. Backend-internal.

#include <vector>

#include "gl_api.h"

#include "platform/common/ref_counted.h"
#include "platform/direct3d.h"

#include "platform/gl/device.h"

class GlTexture final : public RefCounted<IDirect3DTexture9>, private ContextObject {
  public:
    // levels 0 asks for the complete chain; more than that gives the complete chain. Fails
    // with D3DERR_INVALIDCALL for an empty or too large size or a format it does not offer
    // (X8R8G8B8, A8R8G8B8 and L8 are), with E_OUTOFMEMORY when GL cannot hold it.
    static HRESULT create(GlDevice* device, UINT width, UINT height, UINT levels, D3DFORMAT format,
                          GlTexture** texture);

    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;

    GLuint name() const { return name_; }
    D3DFORMAT format() const { return format_; }
    UINT levels() const { return static_cast<UINT>(written_.size()); }
    UINT levelWidth(UINT level) const;
    UINT levelHeight(UINT level) const;
    UINT bytesPerTexel() const;
    // Bytes from one row to the next in a locked level: rows start on 4-byte boundaries.
    std::size_t pitch(UINT level) const;

    // Copies a level out of the texture into rows of pitch bytes.
    void readLevel(UINT level, BYTE* pixels, std::size_t pitch) const;
    // Puts rows of pitch bytes into one level alone.
    void putLevel(UINT level, const BYTE* pixels, std::size_t pitch);
    // Puts rows of pitch bytes into a level, then fills each lower level that has never been
    // written from the one above it, so the chain is always complete.
    void writeLevel(UINT level, const BYTE* pixels, std::size_t pitch);

  private:
    GlTexture(GlDevice* device, GLuint name, UINT width, UINT height, UINT levels,
              D3DFORMAT format);
    ~GlTexture();

    void upload(UINT level, const BYTE* pixels, std::size_t pitch);
    // A new GL texture of the same levels, filled from the copies.
    void remake() override;

    GlDevice* device_;
    GLuint name_;
    UINT width_;
    UINT height_;
    D3DFORMAT format_;
    std::vector<bool> written_;
    // The levels' texels as locked rows show them, where GL cannot read them back; else empty.
    std::vector<std::vector<BYTE>> copies_;
};

// The GL texture behind a texture interface, or null for another kind (or null).
GlTexture* glTexture(IDirect3DBaseTexture9* texture);
