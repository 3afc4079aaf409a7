// SPDX-License-Identifier: Zlib
// The Direct3D object: the default adapter's display mode and multisample support, read from
// a short-lived GL context when the object is made, and creation of the device.

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/common/ref_counted.h"
#include "platform/direct3d.h"
#include "platform/gl/gl_dialect.h"
#include "platform/native/backend.h"
#include "platform/native/device.h"
#include "platform/native/gl_context.h"

struct AdapterCapabilities {
    std::vector<GLint> colorSamples;
    std::vector<GLint> depthStencilSamples;
};

// The formats a back buffer or depth-stencil surface can have, as GL names them; 0 for one
// the adapter cannot render to.
static GLenum renderbufferFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8R8G8B8:
            return GL_RGBA8;
        case D3DFMT_D24S8:
            return GL_DEPTH24_STENCIL8;
        default:
            return 0;
    }
}

class NativeDirect3D final : public RefCounted<IDirect3D9> {
  public:
    explicit NativeDirect3D(AdapterCapabilities capabilities)
        : capabilities_(std::move(capabilities)) {}

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        SDL_DisplayMode desktop;
        if (adapter != D3DADAPTER_DEFAULT || mode == nullptr || nativeBackend() == nullptr ||
            SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
            return D3DERR_INVALIDCALL;
        }
        mode->Width = static_cast<UINT>(desktop.w);
        mode->Height = static_cast<UINT>(desktop.h);
        mode->RefreshRate = static_cast<UINT>(desktop.refresh_rate);
        mode->Format = D3DFMT_X8R8G8B8;
        return D3D_OK;
    }

    // Each supported sample count has one quality level; no multisampling always works.
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                       BOOL, D3DMULTISAMPLE_TYPE type,
                                       DWORD* qualityLevels) override {
        if (adapter != D3DADAPTER_DEFAULT || deviceType != D3DDEVTYPE_HAL) {
            return D3DERR_INVALIDCALL;
        }
        const GLenum format = renderbufferFormat(surfaceFormat);
        const bool supported =
            format != 0 && (type == D3DMULTISAMPLE_NONE || offersSamples(format, type));
        if (qualityLevels != nullptr) {
            *qualityLevels = supported ? 1 : 0;
        }
        return supported ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override {
        if (device == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *device = nullptr;
        if (adapter != D3DADAPTER_DEFAULT || deviceType != D3DDEVTYPE_HAL ||
            parameters == nullptr || !validBehavior(behaviorFlags)) {
            return D3DERR_INVALIDCALL;
        }
        NativeWindow* window = nativeWindow(
            parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow);
        if (window == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        HRESULT result = D3D_OK;
        *device = NativeDevice::create(*window, parameters, &result);
        return result;
    }

  private:
    bool offersSamples(GLenum format, D3DMULTISAMPLE_TYPE type) const {
        const std::vector<GLint>& counts = format == GL_DEPTH24_STENCIL8
                                               ? capabilities_.depthStencilSamples
                                               : capabilities_.colorSamples;
        return std::find(counts.begin(), counts.end(), static_cast<GLint>(type)) != counts.end();
    }

    // Exactly one way of processing vertices; a pure device only with hardware processing.
    static bool validBehavior(DWORD flags) {
        const bool hardware = (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0;
        const bool software = (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
        const bool pure = (flags & D3DCREATE_PUREDEVICE) != 0;
        return hardware != software && (!pure || hardware);
    }

    AdapterCapabilities capabilities_;
};

// A hidden window of its own: the program's window is not needed to learn what GL offers.
static bool readAdapterCapabilities(AdapterCapabilities& capabilities) {
    SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                         SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (probe == nullptr) {
        return false;
    }
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = createCoreContext(probe);
    if (context != nullptr) {
        capabilities.colorSamples = renderbufferSampleCounts(GL_RGBA8);
        capabilities.depthStencilSamples = renderbufferSampleCounts(GL_DEPTH24_STENCIL8);
        SDL_GL_DeleteContext(context);
    }
    if (previous != nullptr) {
        SDL_GL_MakeCurrent(previousWindow, previous);
    }
    SDL_DestroyWindow(probe);
    return context != nullptr;
}

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    AdapterCapabilities capabilities;
    if (sdkVersion != D3D_SDK_VERSION || nativeBackend() == nullptr ||
        !readAdapterCapabilities(capabilities)) {
        return nullptr;
    }
    return new NativeDirect3D(std::move(capabilities));
}
