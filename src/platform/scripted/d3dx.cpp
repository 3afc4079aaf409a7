// SPDX-License-Identifier: Zlib
// The utility library: fonts, textures made blank or from a file, effects and their error text.

#include "platform/d3dx.h"
#include "platform/scripted/direct3d_objects.h"
#include "platform/scripted/record.h"

#include <vector>

using namespace scripted;

namespace {

// A texture by its object name, whichever interface it is seen through.
std::string nameOfTexture(IDirect3DBaseTexture9* texture) {
    if (texture == nullptr) {
        return "null";
    }
    // The run-time type decides: a base texture that is not an IDirect3DTexture9 is logged as
    // "foreign".
    auto* whole = dynamic_cast<IDirect3DTexture9*>(texture);
    return whole ? nameOf(whole) : "foreign";
}

// Holds the error text as a C string. The closing zero is part of the bytes, so GetBufferSize is
// one more than the length of the text: "abc" gives 4. The pointer from GetBufferPointer leads
// into this object and is good only while the object lives.
class ScriptedBuffer final : public Scripted<ID3DXBuffer> {
  public:
    explicit ScriptedBuffer(const std::string& text)
        : Scripted("errors"), bytes_(text.begin(), text.end()) {
        bytes_.push_back('\0');
    }
    void* GetBufferPointer() override {
        record(name() + ".GetBufferPointer", {});
        return bytes_.data();
    }
    DWORD GetBufferSize() override {
        record(name() + ".GetBufferSize", {});
        return static_cast<DWORD>(bytes_.size());
    }

  private:
    std::vector<char> bytes_;
};

// Keeps what is set on it in the script, under the parameter's name, and not in the effect itself.
// A later value for a name replaces the earlier one, even when it was set through another effect.
// Values are stored before the call is logged, so a call that returns a failure still leaves its
// value there.
class ScriptedEffect final : public Scripted<ID3DXEffect> {
  public:
    ScriptedEffect() : Scripted("effect") {}

    HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) override {
        store(parameter, matrix, sizeof(D3DXMATRIX));
        return log("SetMatrix", {str(parameter)});
    }
    HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) override {
        store(parameter, data, bytes);
        return log("SetValue", {str(parameter), num(bytes)});
    }
    HRESULT SetFloat(D3DXHANDLE parameter, float value) override {
        store(parameter, &value, sizeof value);
        return log("SetFloat", {str(parameter), flt(value)});
    }
    HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) override {
        script().effectTextures[str(parameter)] = nameOfTexture(texture);
        return log("SetTexture", {str(parameter), nameOfTexture(texture)});
    }
    // The handle given out is the technique's own name, so SetTechnique can log it as readable
    // text. Any name that is not null is accepted when the log reports success. All lookups share
    // one string, so a handle is good only until the next successful lookup or the end of the
    // effect.
    D3DXHANDLE GetTechniqueByName(LPCSTR name) override {
        const HRESULT result = log("GetTechniqueByName", {str(name)});
        if (FAILED(result) || name == nullptr) {
            return nullptr;
        }
        technique_ = name;
        return technique_.c_str();
    }
    HRESULT SetTechnique(D3DXHANDLE technique) override {
        const HRESULT result = log("SetTechnique", {str(technique)});
        // A null technique is refused whatever the log returned, so a failed lookup passed
        // straight on ends in an error. The call is logged all the same.
        return technique == nullptr ? D3DERR_INVALIDCALL : result;
    }
    HRESULT Begin(UINT* passes, DWORD flags) override {
        const HRESULT result = log("Begin", {hex(flags)});
        // On failure the caller's pass count keeps the value it had.
        if (SUCCEEDED(result)) {
            *passes = script().passCount;
        }
        return result;
    }
    HRESULT BeginPass(UINT pass) override { return log("BeginPass", {num(pass)}); }
    HRESULT EndPass() override { return log("EndPass", {}); }
    HRESULT End() override { return log("End", {}); }
    HRESULT OnLostDevice() override { return log("OnLostDevice", {}); }
    HRESULT OnResetDevice() override { return log("OnResetDevice", {}); }

  private:
    // Copies the raw bytes, so the caller may change or free its data afterwards. The whole entry
    // is replaced: setting 4 bytes over an earlier 64 leaves 4. data must point to at least that
    // many readable bytes.
    static void store(D3DXHANDLE parameter, const void* data, std::size_t bytes) {
        const auto* first = static_cast<const BYTE*>(data);
        script().effectValues[str(parameter)].assign(first, first + bytes);
    }

    // Backs the handle returned by GetTechniqueByName, which points into this string.
    std::string technique_;
};

// Draws nothing: the last text and its rectangle go into the script, where they are stored before
// the result is known and so are kept for failed calls too.
class ScriptedFont final : public Scripted<ID3DXFont> {
  public:
    ScriptedFont() : Scripted("font") {}

    INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* area, DWORD format,
                  D3DCOLOR color) override {
        Script& s = script();
        // A negative count means that the text runs to its closing zero. Otherwise exactly count
        // bytes are taken, with no zero needed after them: "score" with a count of 2 gives "sc".
        s.lastText = count < 0 ? str(text) : std::string(text, static_cast<std::size_t>(count));
        // A null area is kept as an empty rectangle; only the log tells it from a real rectangle
        // of zeros.
        s.lastTextRect = area ? *area : RECT{};
        const HRESULT result =
            log("DrawTextA", {sprite ? "sprite" : "null", num(count),
                              area ? rectText(*area) : "null", hex(format), hex(color)});
        // This call returns a height and not an HRESULT, so failure has to be turned into 0, and
        // success into a value other than 0.
        return FAILED(result) ? 0 : 1;
    }
    HRESULT OnLostDevice() override { return log("OnLostDevice", {}); }
    HRESULT OnResetDevice() override { return log("OnResetDevice", {}); }
};

}  // namespace

// The request is kept in the script even when creation fails. The font pointer is written either
// way, as null on failure, so the caller need not clear it beforehand.
HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight,
                        UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                        DWORD quality, DWORD pitchAndFamily, LPCSTR faceName, ID3DXFont** font) {
    script().fontRequest = {height,  width,           weight,  mipLevels,      italic,
                            charSet, outputPrecision, quality, pitchAndFamily, str(faceName)};
    const HRESULT result =
        record("D3DXCreateFontA", {nameOf(device), num(height), num(width), num(weight),
                                   num(mipLevels), num(italic), num(charSet), num(outputPrecision),
                                   num(quality), num(pitchAndFamily), str(faceName)});
    *font = SUCCEEDED(result) ? new ScriptedFont : nullptr;
    return result;
}

// The size becomes part of the object's name, so a 64 x 32 texture is logged as "texture(64x32)"
// wherever it is used later. Mip levels, usage, format and pool reach the log but do not shape the
// object.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture) {
    const HRESULT result =
        record("D3DXCreateTexture", {nameOf(device), num(width), num(height), num(mipLevels),
                                     hex(usage), num(format), num(pool)});
    const std::string name = "texture(" + num(width) + "x" + num(height) + ")";
    *texture = SUCCEEDED(result) ? newScriptedTexture(name, width, height) : nullptr;
    return result;
}

// No file is opened: success depends on the recorded result alone, and the texture is 512 x 512
// whatever the file holds. The file name goes into the object's name.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR fileName,
                                   IDirect3DTexture9** texture) {
    const HRESULT result = record("D3DXCreateTextureFromFileA", {nameOf(device), str(fileName)});
    *texture = SUCCEEDED(result) ? newScriptedTexture("texture(" + str(fileName) + ")", 512, 512)
                                 : nullptr;
    return result;
}

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, LPCSTR fileName,
                                  const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags,
                                  ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors) {
    const HRESULT result =
        record("D3DXCreateEffectFromFileA",
               {nameOf(device), str(fileName), defines ? "defines" : "null",
                include ? "include" : "null", hex(flags), pool ? "pool" : "null"});
    *effect = SUCCEEDED(result) ? new ScriptedEffect : nullptr;
    const std::string& text = script().effectErrors;
    // The error text does not depend on the result: a successful call can hand out text, as a
    // compiler does with warnings, and a failed one can leave the buffer null. A caller must
    // therefore test the pointer before reading it. Passing null for errors is allowed.
    if (errors != nullptr) {
        *errors = text.empty() ? nullptr : new ScriptedBuffer(text);
    }
    return result;
}

// Nothing is written: the call and the surface it was given are the record.
HRESULT D3DXSaveSurfaceToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT format,
                               IDirect3DSurface9* srcSurface, const PALETTEENTRY* palette,
                               const RECT* srcRect) {
    return record("D3DXSaveSurfaceToFileA",
                  {str(destFile), num(format), nameOf(srcSurface), palette ? "palette" : "null",
                   srcRect ? rectText(*srcRect) : "null"});
}
