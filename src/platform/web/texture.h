// SPDX-License-Identifier: Zlib
#pragma once

// Textures on the web device. Web-internal.

#include <GLES3/gl3.h>

#include <vector>

#include "platform/direct3d.h"
#include "platform/native/ref_counted.h"

class WebDevice;

class WebTexture final : public RefCounted<IDirect3DTexture9> {
  public:
    // levels 0 (or more than the complete chain) asks for the complete chain. Fails with
    // D3DERR_INVALIDCALL for an empty or too large size or a format it does not offer
    // (X8R8G8B8, A8R8G8B8 and L8 are), with E_OUTOFMEMORY when GL cannot hold it.
    static HRESULT create(WebDevice* device, UINT width, UINT height, UINT levels, D3DFORMAT format,
                          WebTexture** texture);

    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;

    GLuint name() const { return name_; }
    UINT levels() const { return static_cast<UINT>(levels_.size()); }
    UINT levelWidth(UINT level) const;
    UINT levelHeight(UINT level) const;
    UINT bytesPerTexel() const;
    // Bytes from one row to the next in a level: rows start on 4-byte boundaries.
    std::size_t pitch(UINT level) const;
    // A level's texels as a locked surface shows them.
    BYTE* levelBytes(UINT level) { return levels_[level].data(); }
    // Uploads a level whose bytes changed, then fills the levels below it never written.
    void levelWritten(UINT level);

  private:
    WebTexture(WebDevice* device, GLuint name, UINT width, UINT height, UINT levels,
               D3DFORMAT format);
    ~WebTexture();

    void upload(UINT level);

    WebDevice* device_;
    GLuint name_;
    UINT width_;
    UINT height_;
    D3DFORMAT format_;
    std::vector<std::vector<BYTE>> levels_;
    std::vector<bool> written_;
};

WebTexture* webTexture(IDirect3DBaseTexture9* texture);
