// SPDX-License-Identifier: Zlib
// The Direct3D object, its device and the device's resources.

#include "platform/direct3d.h"
#include "platform/scripted/direct3d_objects.h"
#include "platform/scripted/record.h"

#include <vector>

using namespace scripted;

namespace {

// Plays the Direct3D object, its device and their resources without drawing: calls are logged, and
// the result the log returns decides whether the caller gets its object or value. Direct3DCreate9
// gives the root object, its CreateDevice the device, and the device its buffers, declarations and
// back buffer surfaces. Answers such as caps and display mode come from the shared script, and
// what the caller supplies, such as present parameters and vertex elements, is stored there. A
// surface gets its bytes in LockRect and copies them to the script in UnlockRect, so the lock has
// to come first.
class ScriptedSurface final : public Scripted<IDirect3DSurface9> {
  public:
    ScriptedSurface(std::string name, UINT width, UINT height, D3DFORMAT format)
        : Scripted(std::move(name)), width_(width), height_(height), format_(format) {}

    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* area, DWORD flags) override {
        const HRESULT result = log("LockRect", {area ? rectText(*area) : "null", hex(flags)});
        if (FAILED(result)) {
            return result;
        }
        // Without a pitch from the script, rows are packed at four bytes per pixel, whatever the
        // format: 100 pixels give 400. A script value of 512 would instead leave 112 bytes of
        // padding after each row, which a caller must step over by using the pitch.
        const INT pitch =
            script().surfacePitch != 0 ? script().surfacePitch : static_cast<INT>(width_ * 4);
        // Every successful lock starts from zeros, so nothing written under an earlier one can be
        // read back, and pointers from that lock must no longer be used. The area is only logged:
        // the caller gets the start of the whole surface.
        bytes_.assign(static_cast<std::size_t>(pitch) * height_, 0);
        *locked = {pitch, bytes_.data()};
        return result;
    }
    HRESULT UnlockRect() override {
        // Copied before the call is logged, so the bytes are kept even if the unlock reports a
        // failure.
        script().lastLockedSurface = bytes_;
        return log("UnlockRect", {});
    }
    HRESULT GetDesc(D3DSURFACE_DESC* description) override {
        const HRESULT result = log("GetDesc", {});
        if (SUCCEEDED(result)) {
            *description = {format_, width_, height_};
        }
        return result;
    }

  private:
    UINT width_, height_;
    D3DFORMAT format_;
    std::vector<BYTE> bytes_;
};

// Has a size but no pixels. Each successful GetSurfaceLevel makes a new surface with bytes of its
// own, so two surfaces of the same level do not see each other's writes.
class ScriptedTexture final : public Scripted<IDirect3DTexture9> {
  public:
    ScriptedTexture(std::string name, UINT width, UINT height)
        : Scripted(std::move(name)), width_(width), height_(height) {}

    // Both sides are shifted down by the level: level 2 of a 512 x 256 texture is a surface of 128
    // x 64.
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override {
        const HRESULT result = log("GetSurfaceLevel", {num(level)});
        *surface = SUCCEEDED(result) ? new ScriptedSurface("surface", width_ >> level,
                                                           height_ >> level, D3DFMT_A8R8G8B8)
                                     : nullptr;
        return result;
    }

  private:
    UINT width_, height_;
};

// Only a name for the log; the elements it was made from are in the script's vertexElements.
class ScriptedDeclaration final : public Scripted<IDirect3DVertexDeclaration9> {
  public:
    ScriptedDeclaration() : Scripted("declaration") {}
};

// Keeps one block of bytes, zero at first, for its whole life, so writes made under separate locks
// add up, unlike those to a surface. Unlock copies the whole block to the script and not just the
// locked range; with several buffers, the script holds the one unlocked last.
class ScriptedVertexBuffer final : public Scripted<IDirect3DVertexBuffer9> {
  public:
    explicit ScriptedVertexBuffer(UINT length) : Scripted("vertexBuffer"), bytes_(length, 0) {}

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        // The offset moves the pointer, while the size is only logged, so the caller must itself
        // stay within the length given at creation.
        const HRESULT result = log("Lock", {num(offset), num(size), hex(flags)});
        *data = SUCCEEDED(result) ? bytes_.data() + offset : nullptr;
        return result;
    }
    HRESULT Unlock() override {
        script().vertexBufferBytes = bytes_;
        return log("Unlock", {});
    }

  private:
    std::vector<BYTE> bytes_;
};

// Has no fields of its own: caps, present parameters and vertex elements live in the script and
// are shared by all devices. Scene, draw and binding calls do nothing but log, and return what the
// log says.
class ScriptedDevice final : public Scripted<IDirect3DDevice9> {
  public:
    ScriptedDevice() : Scripted("device") {}

    HRESULT GetDeviceCaps(D3DCAPS9* caps) override {
        const HRESULT result = log("GetDeviceCaps", {});
        if (SUCCEEDED(result)) {
            *caps = script().caps;
        }
        return result;
    }
    HRESULT TestCooperativeLevel() override { return log("TestCooperativeLevel", {}); }
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override {
        // Stored before the result is known, so after a failed Reset the back buffer is already
        // described by the new parameters.
        script().presentParams = *parameters;
        return log("Reset", {num(parameters->BackBufferWidth), num(parameters->BackBufferHeight),
                             num(parameters->Windowed)});
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override {
        return log("Clear", {num(count), rects ? "rects" : "null", hex(flags), hex(color), flt(z),
                             num(stencil)});
    }
    HRESULT BeginScene() override { return log("BeginScene", {}); }
    HRESULT EndScene() override { return log("EndScene", {}); }
    // The back buffer has the size and format of the last CreateDevice or Reset.
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override {
        const HRESULT result = log("GetBackBuffer", {num(swapChain), num(backBuffer), num(type)});
        // Each successful call makes a new surface, whichever swap chain and buffer are asked for,
        // so bytes locked through one are not seen through the next.
        const D3DPRESENT_PARAMETERS& parameters = script().presentParams;
        *surface = SUCCEEDED(result) ? new ScriptedSurface("backbuffer", parameters.BackBufferWidth,
                                                           parameters.BackBufferHeight,
                                                           parameters.BackBufferFormat)
                                     : nullptr;
        return result;
    }
    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow,
                    const RGNDATA* dirty) override {
        return log("Present", {source ? rectText(*source) : "null", dest ? rectText(*dest) : "null",
                               nameOfWindow(destWindow), dirty ? "region" : "null"});
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override {
        std::vector<D3DVERTEXELEMENT9> list;
        // Stream 0xFF is the end mark that D3DDECL_END writes; an array without it would be read
        // past its end. The mark is not kept, so two elements and the mark give a list, and a
        // logged count, of 2.
        for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF; ++e) {
            list.push_back(*e);
        }
        // Kept even when the declaration itself is then refused.
        script().vertexElements = list;
        const HRESULT result =
            log("CreateVertexDeclaration", {num(static_cast<long long>(list.size()))});
        *declaration = SUCCEEDED(result) ? new ScriptedDeclaration : nullptr;
        return result;
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* shared) override {
        const HRESULT result = log("CreateVertexBuffer", {num(length), hex(usage), hex(fvf),
                                                          num(pool), shared ? "shared" : "null"});
        *buffer = SUCCEEDED(result) ? new ScriptedVertexBuffer(length) : nullptr;
        return result;
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override {
        return log("SetVertexDeclaration", {nameOf(declaration)});
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                            UINT stride) override {
        return log("SetStreamSource", {num(stream), nameOf(buffer), num(offset), num(stride)});
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
        return log("DrawPrimitive", {num(type), num(start), num(count)});
    }
};

// The root object, which answers questions about the adapter from the script and creates devices.
class ScriptedDirect3D final : public Scripted<IDirect3D9> {
  public:
    ScriptedDirect3D() : Scripted("direct3d") {}

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        const HRESULT result = log("GetAdapterDisplayMode", {num(adapter)});
        if (SUCCEEDED(result)) {
            *mode = script().displayMode;
        }
        return result;
    }
    // Support depends on the pair of format and sample type alone: adapter, device type and
    // windowed mode are logged but not looked up.
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format,
                                       BOOL windowed, D3DMULTISAMPLE_TYPE samples,
                                       DWORD* qualityLevels) override {
        const HRESULT result =
            log("CheckDeviceMultiSampleType",
                {num(adapter), num(type), num(format), num(windowed), num(samples)});
        // A failure of the call itself comes before the table, so a listed pair can still be
        // refused. On either kind of failure qualityLevels is left as it was.
        if (FAILED(result)) {
            return result;
        }
        const auto& supported = script().multisampleQualities;
        const auto found = supported.find({format, samples});
        if (found == supported.end()) {
            return D3DERR_NOTAVAILABLE;
        }
        // A caller that only wants a yes or no may pass null.
        if (qualityLevels != nullptr) {
            *qualityLevels = found->second;
        }
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override {
        // The parameters are stored at once but the behavior flags only on success, so after a
        // failed attempt the script holds the parameters just tried and the flags of the last
        // device that was created.
        script().presentParams = *parameters;
        const HRESULT result =
            log("CreateDevice", {num(adapter), num(type), nameOfWindow(focus), hex(flags)});
        if (SUCCEEDED(result)) {
            script().behaviorFlags = flags;
        }
        *device = SUCCEEDED(result) ? new ScriptedDevice : nullptr;
        return result;
    }
};

}  // namespace

// The way for code outside this file to make a texture, as the class itself is local to it. The
// caller receives a new object.
IDirect3DTexture9* newScriptedTexture(std::string name, UINT width, UINT height) {
    return new ScriptedTexture(std::move(name), width, height);
}

// There is no HRESULT to return here, so a failure can only show as a null pointer.
IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    return FAILED(record("Direct3DCreate9", {num(sdkVersion)})) ? nullptr : new ScriptedDirect3D;
}
