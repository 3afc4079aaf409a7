// SPDX-License-Identifier: Zlib
#include "gfx/device.h"

#include "app/app.h"
#include "gfx/release.h"

// Creates the Direct3D object and the one device, and picks the sharpest multisampling both
// surfaces support. initD3D fills presentParams from the desktop's format, lets
// chooseBestMultiSampleType complete it and then hands it to createDevice. The steps work through
// the globals, so their order is fixed: the search needs direct3d, and creation needs the finished
// parameters. presentParams stays filled afterwards because resetDevice passes it to Reset.
IDirect3D9* direct3d = nullptr;
IDirect3DDevice9* device = nullptr;
D3DPRESENT_PARAMETERS presentParams = {};
bool enableVerticalSync = false;
UINT msaaSamples = 0;
UINT maxAnisotropy = 0;

constexpr D3DFORMAT DEPTH_STENCIL_FORMAT = D3DFMT_D24S8;
// A pure device does not answer most Get calls for render and sampler states, so drawing code must
// not rely on reading state back.
constexpr DWORD HARDWARE_PURE_DEVICE = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
constexpr DWORD MOST_SAMPLES = 16;
constexpr DWORD FEWEST_SAMPLES = 2;

UINT presentationInterval() {
    // Creation copies the result into presentParams; a later change of enableVerticalSync takes
    // effect only once that field is written again and the device reset.
    return enableVerticalSync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
}

// A back buffer of 0 x 0 takes the client area's size; the multisample fields are filled by
// the search.
static D3DPRESENT_PARAMETERS windowedPresentParams(D3DFORMAT backBufferFormat) {
    // Multisampling requires the discard swap effect, so the two must change together.
    return {
        .BackBufferWidth = 0,
        .BackBufferHeight = 0,
        .BackBufferFormat = backBufferFormat,
        .BackBufferCount = 1,
        .MultiSampleType = D3DMULTISAMPLE_NONE,
        .MultiSampleQuality = 0,
        .SwapEffect = D3DSWAPEFFECT_DISCARD,
        .hDeviceWindow = windowHandle,
        .Windowed = TRUE,
        .EnableAutoDepthStencil = TRUE,
        .AutoDepthStencilFormat = DEPTH_STENCIL_FORMAT,
        .Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL,
        .FullScreen_RefreshRateInHz = 0,
        .PresentationInterval = presentationInterval(),
    };
}

// Tries one set of behaviour flags and writes device only on success, so a failed attempt leaves
// it empty for the next.
static bool createDevice(DWORD behaviorFlags) {
    IDirect3DDevice9* created = nullptr;
    if (FAILED(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, windowHandle,
                                      behaviorFlags, &presentParams, &created))) {
        return false;
    }
    device = created;
    return true;
}

// Only reported by the overlay; no sampler is set from it.
static void readMaxAnisotropy() {
    D3DCAPS9 caps = {};
    if (FAILED(device->GetDeviceCaps(&caps))) {
        return;
    }
    // 1 means no anisotropic filtering; the early return above leaves the value as it was.
    maxAnisotropy = (caps.RasterCaps & D3DPRASTERCAPS_ANISOTROPY) ? caps.MaxAnisotropy : 1;
}

bool initD3D() {
    direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3d) {
        return false;
    }
    D3DDISPLAYMODE displayMode = {};
    if (FAILED(direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &displayMode))) {
        releaseObject(direct3d);
        return false;
    }
    presentParams = windowedPresentParams(displayMode.Format);
    chooseBestMultiSampleType(displayMode.Format, DEPTH_STENCIL_FORMAT, TRUE,
                              presentParams.MultiSampleType, presentParams.MultiSampleQuality);
    // Software vertex processing is tried only when the hardware pure device is refused.
    if (!createDevice(HARDWARE_PURE_DEVICE) && !createDevice(D3DCREATE_SOFTWARE_VERTEXPROCESSING)) {
        releaseObject(direct3d);
        return false;
    }
    readMaxAnisotropy();
    return true;
}

// Succeeds and yields the quality level count when the format supports the type.
static bool qualityLevels(D3DFORMAT format, BOOL windowed, D3DMULTISAMPLE_TYPE type,
                          DWORD& levels) {
    levels = 0;
    return SUCCEEDED(direct3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                                          format, windowed, type, &levels));
}

void chooseBestMultiSampleType(D3DFORMAT backBufferFormat, D3DFORMAT depthStencilFormat,
                               BOOL windowed, D3DMULTISAMPLE_TYPE& type, DWORD& quality) {
    for (DWORD samples = MOST_SAMPLES; samples >= FEWEST_SAMPLES; --samples) {
        // The enumeration's values from 2 to 16 equal their sample counts, so the count converts
        // directly.
        const auto candidate = static_cast<D3DMULTISAMPLE_TYPE>(samples);
        DWORD backBufferLevels = 0;
        DWORD depthStencilLevels = 0;
        const bool backBufferSupported =
            qualityLevels(backBufferFormat, windowed, candidate, backBufferLevels);
        const bool depthStencilSupported =
            qualityLevels(depthStencilFormat, windowed, candidate, depthStencilLevels);
        // One type and one quality apply to both surfaces, so their level counts must agree too.
        // If both formats first match at 8 samples with 4 levels each, the result is 8 samples at
        // quality 3, the highest index.
        if (backBufferSupported && depthStencilSupported &&
            backBufferLevels == depthStencilLevels) {
            type = candidate;
            quality = backBufferLevels > 0 ? backBufferLevels - 1 : 0;
            msaaSamples = samples;
            return;
        }
    }
    type = D3DMULTISAMPLE_NONE;
    quality = 0;
    msaaSamples = 1;
}
