// SPDX-License-Identifier: Zlib
// The Direct3D object over the page's WebGL 2 context: the screen as the display mode, the
// sample counts the browser reports, and creation of the device.

#include <algorithm>
#include <cstdio>

#include "platform/common/ref_counted.h"
#include "platform/direct3d.h"
#include "platform/gl/gl_dialect.h"
#include "platform/web/backend.h"
#include "platform/web/device.h"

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

class WebDirect3D final : public RefCounted<IDirect3D9> {
  public:
    explicit WebDirect3D(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context) : context_(context) {}

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        if (adapter != D3DADAPTER_DEFAULT || mode == nullptr || webBackend() == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        mode->Width = static_cast<UINT>(screenWidth());
        mode->Height = static_cast<UINT>(screenHeight());
        mode->RefreshRate = 60;
        mode->Format = D3DFMT_X8R8G8B8;
        return D3D_OK;
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                       BOOL, D3DMULTISAMPLE_TYPE type,
                                       DWORD* qualityLevels) override {
        if (adapter != D3DADAPTER_DEFAULT || deviceType != D3DDEVTYPE_HAL) {
            return D3DERR_INVALIDCALL;
        }
        const GLenum format = renderbufferFormat(surfaceFormat);
        bool supported = format != 0 && type == D3DMULTISAMPLE_NONE;
        if (format != 0 && type != D3DMULTISAMPLE_NONE) {
            const std::vector<GLint> counts = renderbufferSampleCounts(format);
            supported =
                std::find(counts.begin(), counts.end(), static_cast<GLint>(type)) != counts.end();
        }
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
        WebWindow* window = webWindow(
            parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow);
        if (window == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        HRESULT result = D3D_OK;
        *device = WebDevice::create(*window, context_, parameters, &result);
        return result;
    }

  private:
    ~WebDirect3D() = default;

    static bool validBehavior(DWORD flags) {
        const bool hardware = (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0;
        const bool software = (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
        const bool pure = (flags & D3DCREATE_PUREDEVICE) != 0;
        return hardware != software && (!pure || hardware);
    }

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
};

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    WebBackend* backend = webBackend();
    if (sdkVersion != D3D_SDK_VERSION || backend == nullptr) {
        return nullptr;
    }
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = adapterContext(*backend);
    if (context == 0) {
        std::fprintf(stderr, "Vantorel: this browser offers no WebGL 2 context\n");
        return nullptr;
    }
    return new WebDirect3D(context);
}
