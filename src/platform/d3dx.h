// SPDX-License-Identifier: Zlib
#pragma once

// The graphics utility services: effects (shaders with their techniques, passes and
// parameters by name), textures from files and blank textures, and the overlay font.

#include "math/math.h"
#include "platform/direct3d.h"

using D3DXMATRIX = Matrix4;

// Parameters and techniques are addressed by name; a member of a structure parameter is
// "struct.member".
using D3DXHANDLE = const char*;

struct D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
};

class ID3DXInclude;
class ID3DXEffectPool;
class ID3DXSprite;
struct PALETTEENTRY;

enum D3DXIMAGE_FILEFORMAT : DWORD { D3DXIFF_PNG = 3 };

inline constexpr DWORD D3DXSHADER_NO_PRESHADER = 0x100;
inline constexpr DWORD D3DXFX_NOT_CLONEABLE = 0x800;

inline constexpr DWORD DT_EXPANDTABS = 0x40;

class ID3DXBuffer : public IUnknown {
  public:
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;

  protected:
    ~ID3DXBuffer() = default;
};

class ID3DXEffect : public IUnknown {
  public:
    // A parameter the effect lacks, or bytes that do not fit it, fail the call and change
    // nothing.
    virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
    virtual HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) = 0;
    virtual HRESULT SetFloat(D3DXHANDLE parameter, float value) = 0;
    virtual HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) = 0;
    // Null when the effect has no technique of that name.
    virtual D3DXHANDLE GetTechniqueByName(LPCSTR name) = 0;
    virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
    // Starts the current technique; passes receives its pass count. The device state that the
    // passes change is restored by End.
    virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
    virtual HRESULT BeginPass(UINT pass) = 0;
    virtual HRESULT EndPass() = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;

  protected:
    ~ID3DXEffect() = default;
};

class ID3DXFont : public IUnknown {
  public:
    // count -1: text ends at its zero byte. Returns the height of the drawn text, 0 on
    // failure.
    virtual INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format,
                          D3DCOLOR color) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;

  protected:
    ~ID3DXFont() = default;
};

// height < 0 asks for that character height in pixels; fails when no face of that name can
// be found.
HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight,
                        UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                        DWORD quality, DWORD pitchAndFamily, LPCSTR faceName, ID3DXFont** font);

// mipLevels 0 asks for a complete mipmap chain.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);

// The texture with the file's format, a complete mipmap chain, in the managed pool. Fails on
// a file that is missing, unreadable or not a supported image.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR fileName,
                                   IDirect3DTexture9** texture);

// On failure *errors (when requested) may receive the compiler's text, ending in a zero byte.
HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, LPCSTR fileName,
                                  const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags,
                                  ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors);

// Writes the surface (the rectangle srcRect of it, null for the whole) to the file, replacing
// it, in the format: PNG alone is offered, 8 bits a channel without alpha. No palette is taken.
// Fails on a file that cannot be written or a surface that cannot be read, and with
// D3DERR_NOTAVAILABLE where the backend saves no picture files (the web page's).
HRESULT D3DXSaveSurfaceToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT format,
                               IDirect3DSurface9* srcSurface, const PALETTEENTRY* palette,
                               const RECT* srcRect);
