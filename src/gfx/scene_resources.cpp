// SPDX-License-Identifier: Zlib
#include "gfx/scene_resources.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "demo/camera_driving.h"
#include "gfx/device.h"
#include "gfx/release.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "render/floor_buffers.h"

// Creates the font, textures and effect that the demo draws with, carries them through a device
// reset and releases them at the end. initApplication runs the creation steps in order and needs
// an existing device; a step that fails ends it with an exception. Each global here stays null
// until its object has been made, and the release functions rely on that to skip what is absent.
// Around a reset only the font and the effect have to be told, before and after it.
ID3DXFont* font = nullptr;
ID3DXEffect* effect = nullptr;
IDirect3DTexture9* nullTexture = nullptr;
IDirect3DTexture9* colorMap = nullptr;
IDirect3DTexture9* normalMap = nullptr;

constexpr LPCSTR COLOR_MAP_FILE = "wood_color_map.jpg";
constexpr LPCSTR NORMAL_MAP_FILE = "wood_normal_map.jpg";
constexpr LPCSTR EFFECT_FILE = "normal_mapping.fx";
constexpr LPCSTR FONT_FACE = "Arial";
constexpr int FONT_POINTS = 10;
constexpr int POINTS_PER_INCH = 72;
constexpr UINT NULL_TEXTURE_SIZE = 2;
constexpr BYTE WHITE = 0xFF;

// The holder is written only on success and its old value is not released, so pass an empty one.
static void loadTexture(LPCSTR fileName, IDirect3DTexture9*& texture) {
    IDirect3DTexture9* loaded = nullptr;
    if (FAILED(D3DXCreateTextureFromFileA(device, fileName, &loaded))) {
        throw std::runtime_error(std::string("Failed to load texture: ") + fileName + ".");
    }
    texture = loaded;
}

void readTexturesAhead() {
    readTextureAhead(COLOR_MAP_FILE);
    readTextureAhead(NORMAL_MAP_FILE);
}

// A throw leaves the results of the earlier steps in their globals, where cleanup can still
// release them.
void initApplication() {
    if (!initFont()) {
        throw std::runtime_error("Failed to create font.");
    }
    if (!initNullTexture()) {
        throw std::runtime_error("Failed to create null texture.");
    }
    loadTexture(COLOR_MAP_FILE, colorMap);
    loadTexture(NORMAL_MAP_FILE, normalMap);
    // This message covers only a failure without compiler output; with output, loadEffect itself
    // throws that text.
    if (!loadEffect()) {
        throw std::runtime_error(std::string("Failed to load shader: ") + EFFECT_FILE + ".");
    }
    setupCamera();
    initFloor();
}

// ClearType on version 5.1 and from 6.0 on; antialiased text on every other version.
static DWORD fontQualityForVersion(DWORD version) {
    // The major version is in the lowest byte and the minor in the next: a low word of 0x0105 is
    // 5.1 and gets ClearType, 0x0005 is 5.0 and does not.
    const DWORD major = version & 0xFF;
    const DWORD minor = (version >> 8) & 0xFF;
    const bool clearTypeAvailable = major >= 6 || (major == 5 && minor == 1);
    return clearTypeAvailable ? CLEARTYPE_QUALITY : ANTIALIASED_QUALITY;
}

static DWORD fontQuality() {
    static const DWORD quality = fontQualityForVersion(GetVersion());
    return quality;
}

// 0 when the screen's device context cannot be had.
static int screenDotsPerInch() {
    HDC screen = GetDC(nullptr);
    if (!screen) {
        return 0;
    }
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// At 96 dots per inch the height is 960 / -72, cut toward zero to -13. Without a screen context it
// is 0, and creation is still tried. The global changes only on success.
bool initFont() {
    const DWORD quality = fontQuality();
    // Negative: the character height of a 10-point font on this screen.
    const INT height = (FONT_POINTS * screenDotsPerInch()) / -POINTS_PER_INCH;
    ID3DXFont* created = nullptr;
    if (FAILED(D3DXCreateFontA(device, height, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_DONTCARE, FONT_FACE,
                               &created))) {
        return false;
    }
    font = created;
    return true;
}

// The old font is released only once its replacement exists, so a failure leaves the text drawable
// with the old one.
void remakeFont() {
    ID3DXFont* previous = font;
    font = nullptr;
    if (!initFont()) {
        font = previous;
        return;
    }
    releaseObject(previous);
}

// Every byte of each row up to its full pitch, so each texel is opaque white.
static void fillWhite(const D3DLOCKED_RECT& locked, UINT rows) {
    auto* row = static_cast<BYTE*>(locked.pBits);
    // Two texels of four bytes fill 8 bytes, but the pitch may be larger, so rows are stepped by
    // the pitch.
    for (UINT i = 0; i < rows; ++i, row += locked.Pitch) {
        std::memset(row, WHITE, static_cast<std::size_t>(locked.Pitch));
    }
}

// Each failure path releases what was made so far, so false leaves nullTexture empty.
bool initNullTexture() {
    IDirect3DTexture9* created = nullptr;
    if (FAILED(D3DXCreateTexture(device, NULL_TEXTURE_SIZE, NULL_TEXTURE_SIZE, 0, 0,
                                 D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &created))) {
        return false;
    }
    nullTexture = created;
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(nullTexture->GetSurfaceLevel(0, &surface))) {
        releaseObject(nullTexture);
        return false;
    }
    D3DLOCKED_RECT locked = {};
    if (FAILED(surface->LockRect(&locked, nullptr, 0))) {
        releaseObject(surface);
        releaseObject(nullTexture);
        return false;
    }
    fillWhite(locked, NULL_TEXTURE_SIZE);
    surface->UnlockRect();
    // GetSurfaceLevel added a reference of its own; giving it back leaves the texture alive.
    releaseObject(surface);
    return true;
}

// The buffer's text up to its zero byte, never reading past the buffer's end.
static std::string bufferText(ID3DXBuffer& buffer) {
    const auto* text = static_cast<const char*>(buffer.GetBufferPointer());
    if (!text) {
        return {};
    }
    return std::string(text, std::find(text, text + buffer.GetBufferSize(), '\0'));
}

bool loadEffect() {
    ID3DXBuffer* errors = nullptr;
    ID3DXEffect* created = nullptr;
    const HRESULT result = D3DXCreateEffectFromFileA(device, EFFECT_FILE, nullptr, nullptr,
                                                     D3DXFX_NOT_CLONEABLE | D3DXSHADER_NO_PRESHADER,
                                                     nullptr, &created, &errors);
    if (FAILED(result)) {
        if (!errors) {
            return false;
        }
        // Copied first, because the characters belong to the buffer released next.
        const std::string compilerText = bufferText(*errors);
        releaseObject(errors);
        throw std::runtime_error(compilerText);
    }
    releaseObject(errors);  // warnings are not shown
    effect = created;
    return effect != nullptr;
}

// Textures and the floor's buffers live in the managed pool and survive the reset untouched.
bool resetDevice() {
    // Both OnLostDevice calls must precede Reset, which fails while resources in the default pool
    // are still held. The font and effect must exist here, as neither pointer is checked.
    if (FAILED(effect->OnLostDevice())) {
        return false;
    }
    if (FAILED(font->OnLostDevice())) {
        return false;
    }
    if (FAILED(device->Reset(&presentParams))) {
        return false;
    }
    if (FAILED(font->OnResetDevice())) {
        return false;
    }
    return SUCCEEDED(effect->OnResetDevice());
}

void cleanupApplication() {
    releaseObject(effect);
    releaseObject(colorMap);
    releaseObject(normalMap);
    releaseObject(nullTexture);
    releaseObject(floorVertexDeclaration);
    releaseObject(floorVertexBuffer);
}

// The device goes after the objects created from it, and the Direct3D object last.
void cleanup() {
    cleanupApplication();
    releaseObject(font);
    releaseObject(device);
    releaseObject(direct3d);
}
