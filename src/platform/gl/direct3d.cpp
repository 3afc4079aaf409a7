// SPDX-License-Identifier: Zlib
// The Direct3D object over a backend's GL (adapter.h): the screen's mode, the sample counts the
// adapter offers, and creation of the device on the program's window.

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/common/ref_counted.h"
#include "platform/common/window_system.h"
#include "platform/direct3d.h"
#include "platform/gl/adapter.h"

namespace {

// The formats a back buffer or depth-stencil surface can have, as GL names them; 0 for one
// the adapter cannot render to.
GLenum renderbufferFormat(D3DFORMAT format) {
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

// Exactly one way of processing vertices; a pure device only with hardware processing.
bool validBehavior(DWORD flags) {
    const bool hardware = (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0;
    const bool software = (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    const bool pure = (flags & D3DCREATE_PUREDEVICE) != 0;
    // The inequality turns away both processing flags together as well as neither. A pure device
    // with software processing gives true && (false || false) and fails; with hardware processing
    // it gives true && (false || true) and passes.
    return hardware != software && (!pure || hardware);
}

// Answers multisample questions from counts read once, in Direct3DCreate9, and held here for the
// object's life. CreateDevice only checks its arguments and picks the window; createAdapterDevice
// makes the device.
class GlDirect3D final : public RefCounted<IDirect3D9> {
  public:
    explicit GlDirect3D(AdapterSamples samples) : samples_(std::move(samples)) {}

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        WindowSystem* system = windowSystem();
        const std::optional<DesktopMode> desktop =
            system != nullptr ? system->desktopMode() : std::nullopt;
        // The mode is empty both without a window system and when that system reports none. On
        // failure nothing is written to the caller's structure, so the result must be looked at
        // before its fields.
        if (adapter != D3DADAPTER_DEFAULT || mode == nullptr || !desktop) {
            return D3DERR_INVALIDCALL;
        }
        mode->Width = static_cast<UINT>(desktop->width);
        mode->Height = static_cast<UINT>(desktop->height);
        mode->RefreshRate = static_cast<UINT>(desktop->refreshRate);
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
        // The level count is written on a refusal too, as 0, but not when the adapter or device
        // type was wrong: that case returned above.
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
        // A window named in the parameters wins over the focus window, which serves only when they
        // name none.
        const HWND window =
            parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow;
        if (liveWindow(window) == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        HRESULT result = D3D_OK;
        *device = createAdapterDevice(window, parameters, &result);
        return result;
    }

  private:
    ~GlDirect3D() override = default;

    bool offersSamples(GLenum format, D3DMULTISAMPLE_TYPE type) const {
        const std::vector<GLint>& counts =
            format == GL_DEPTH24_STENCIL8 ? samples_.depthStencil : samples_.color;
        // Direct3D's multisample types have their sample count as value, so
        // D3DMULTISAMPLE_4_SAMPLES is looked up as 4. Colour and depth-stencil formats have lists
        // of their own, and a count in one need not be in the other.
        return std::find(counts.begin(), counts.end(), static_cast<GLint>(type)) != counts.end();
    }

    AdapterSamples samples_;
};

}  // namespace

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    AdapterSamples samples;
    // The tests run left to right: the sample counts are read only once the version matches and a
    // window system exists.
    if (sdkVersion != D3D_SDK_VERSION || windowSystem() == nullptr ||
        !readAdapterSamples(samples)) {
        return nullptr;
    }
    return new GlDirect3D(std::move(samples));
}
