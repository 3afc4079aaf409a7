// SPDX-License-Identifier: Zlib
// Textures on the web device: a GL texture with its whole mipmap chain, its levels kept in
// memory in the layout a locked surface shows (WebGL can neither read a texture back nor take
// B, G, R, A rows), and JPEG files decoded by the browser as the page loaded them.

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3dx.h"
#include "platform/readers/jpeg_decoder.h"
#include "platform/readers/texture_mipmaps.h"
#include "platform/web/device.h"
#include "platform/web/texture.h"

namespace {

// The formats create accepts. Code further down relies on this check: bytesPerTexel takes whatever
// is not L8 as four bytes, and upload reads those four as B, G, R, A.
bool offered(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_L8;
}

// Rounds the row up to a multiple of 4 bytes. An L8 row 5 texels wide takes (5 + 3) & ~3 = 8
// bytes; four-byte texels never need padding.
std::size_t rowPitch(UINT width, UINT bytesPerTexel) {
    return (std::size_t{width} * bytesPerTexel + 3) & ~std::size_t{3};
}

// A view of one mipmap level that holds no pixels itself: a lock hands out a pointer straight into
// the texture's memory, and the unlock sends that level to GL. The lock flag belongs to this
// object, not to the level.
class WebSurface final : public RefCounted<IDirect3DSurface9> {
  public:
    WebSurface(WebTexture* texture, UINT level) : texture_(texture), level_(level) {
        // The surface keeps its texture alive, since a locked pointer leads into the texture's own
        // memory; the destructor gives the reference back.
        texture_->AddRef();
    }

    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
        // A second lock before the unlock is refused, and so is a rectangle that is empty or
        // reaches outside the level. A null rectangle means the whole level.
        if (locked == nullptr || locked_ || (rect != nullptr && !inside(*rect))) {
            return D3DERR_INVALIDCALL;
        }
        BYTE* bits = texture_->levelBytes(level_);
        const std::size_t pitch = texture_->pitch(level_);
        const std::size_t left = rect ? static_cast<std::size_t>(rect->left) : 0;
        const std::size_t top = rect ? static_cast<std::size_t>(rect->top) : 0;
        locked->Pitch = static_cast<INT>(pitch);
        // The pitch stays that of the full level even for a partial lock. In an 8 texel wide
        // A8R8G8B8 level the pitch is 32, so left 2, top 3 starts at byte 3 * 32 + 2 * 4 = 104.
        locked->pBits = bits + top * pitch + left * texture_->bytesPerTexel();
        locked_ = true;
        return D3D_OK;
    }

    HRESULT UnlockRect() override {
        if (!locked_) {
            return D3DERR_INVALIDCALL;
        }
        locked_ = false;
        // The locked rectangle and flags are not remembered, so each unlock uploads the whole
        // level and counts it as written.
        texture_->levelWritten(level_);
        return D3D_OK;
    }

  private:
    ~WebSurface() { texture_->Release(); }

    bool inside(const RECT& rect) const {
        auto width = static_cast<LONG>(texture_->levelWidth(level_));
        auto height = static_cast<LONG>(texture_->levelHeight(level_));
        // Right and bottom are exclusive, so they may equal the level's width and height.
        return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right &&
               rect.top < rect.bottom && rect.right <= width && rect.bottom <= height;
    }

    WebTexture* texture_;
    UINT level_;
    bool locked_ = false;
};

}  // namespace

WebTexture::WebTexture(WebDevice* device, GLuint name, UINT width, UINT height, UINT levels,
                       D3DFORMAT format)
    : device_(device), name_(name), width_(width), height_(height), format_(format) {
    device_->AddRef();
    // No level counts as written yet, so the first write to level 0 fills the whole chain.
    written_.assign(levels, false);
    for (UINT level = 0; level < levels; ++level) {
        levels_.emplace_back(pitch(level) * levelHeight(level), BYTE{0});
    }
}

WebTexture::~WebTexture() {
    glDeleteTextures(1, &name_);
    device_->Release();
}

HRESULT WebTexture::create(WebDevice* device, UINT width, UINT height, UINT levels,
                           D3DFORMAT format, WebTexture** texture) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (device == nullptr || texture == nullptr || !offered(format) || width == 0 || height == 0 ||
        width > static_cast<UINT>(maxSize) || height > static_cast<UINT>(maxSize)) {
        return D3DERR_INVALIDCALL;
    }
    // Both 0 and an excessive count become the complete chain down to 1 x 1: 256 x 64 gives 9
    // levels.
    const UINT complete = completeMipCount(width, height);
    levels = levels == 0 || levels > complete ? complete : levels;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The result is dropped on purpose: an error left by earlier calls must not be blamed on this
    // texture at the check below.
    glReportedError();
    // Luminance samples as grey, as L8 does; the rest as RGBA.
    const GLenum glFormat = format == D3DFMT_L8 ? GL_LUMINANCE : GL_RGBA;
    // Every level gets its storage here, without pixels, because upload only replaces the contents
    // of levels that already exist.
    for (UINT level = 0; level < levels; ++level) {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(glFormat),
                     static_cast<GLsizei>(mipSide(width, level)),
                     static_cast<GLsizei>(mipSide(height, level)), 0, glFormat, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    // GL's default maximum level is far higher, and a shortened chain would then count as
    // incomplete under mipmap filtering. With 3 levels the last index is 2.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    if (glReportedError()) {
        glDeleteTextures(1, &name);
        return E_OUTOFMEMORY;
    }
    try {
        *texture = new WebTexture(device, name, width, height, levels, format);
    } catch (const std::bad_alloc&) {
        // A constructor that throws leaves no object whose destructor could delete the name, so it
        // is deleted here.
        glDeleteTextures(1, &name);
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

HRESULT WebTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (surface == nullptr || level >= levels()) {
        return D3DERR_INVALIDCALL;
    }
    *surface = new WebSurface(this, level);
    return D3D_OK;
}

UINT WebTexture::levelWidth(UINT level) const {
    return mipSide(width_, level);
}

UINT WebTexture::levelHeight(UINT level) const {
    return mipSide(height_, level);
}

UINT WebTexture::bytesPerTexel() const {
    return format_ == D3DFMT_L8 ? 1 : 4;
}

std::size_t WebTexture::pitch(UINT level) const {
    return rowPitch(levelWidth(level), bytesPerTexel());
}

// Packed rows for GL: B, G, R, A become R, G, B, A, and X8R8G8B8 samples as opaque.
void WebTexture::upload(UINT level) {
    const UINT width = levelWidth(level);
    const UINT height = levelHeight(level);
    const UINT texel = bytesPerTexel();
    const std::size_t pitch = this->pitch(level);
    const BYTE* rows = levels_[level].data();
    // Drops the row padding: an L8 level 5 texels wide has 8-byte rows in memory but 5-byte rows
    // here.
    std::vector<BYTE> packed(std::size_t{width} * height * texel);
    for (UINT y = 0; y < height; ++y) {
        const BYTE* from = rows + y * pitch;
        BYTE* to = packed.data() + std::size_t{y} * width * texel;
        if (texel == 1) {
            std::memcpy(to, from, width);
            continue;
        }
        for (UINT x = 0; x < width; ++x, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = format_ == D3DFMT_X8R8G8B8 ? 0xFF : from[3];
        }
    }
    // Packed L8 rows may end at any byte. With GL's default alignment of 4, it would skip padding
    // that is not there and read past the buffer.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(width),
                    static_cast<GLsizei>(height), texel == 1 ? GL_LUMINANCE : GL_RGBA,
                    GL_UNSIGNED_BYTE, packed.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Each lower level that has never been written is filled from the one above it, so the
// chain is always complete.
void WebTexture::levelWritten(UINT level) {
    upload(level);
    written_[level] = true;
    // Stops at the first level the program wrote itself: with level 2 written, a write to level 0
    // refills level 1 only. Filled levels are not marked as written, so a later write above
    // refreshes them again.
    for (UINT lower = level + 1; lower < levels() && !written_[lower]; ++lower) {
        const std::vector<BYTE> half =
            halveImage(levels_[lower - 1].data(), levelWidth(lower - 1), levelHeight(lower - 1),
                       pitch(lower - 1), bytesPerTexel());
        // The halved image has no row padding while the stored level does, so rows are copied one
        // by one.
        const std::size_t packedPitch = std::size_t{levelWidth(lower)} * bytesPerTexel();
        for (UINT y = 0; y < levelHeight(lower); ++y) {
            std::memcpy(levels_[lower].data() + y * pitch(lower), half.data() + y * packedPitch,
                        packedPitch);
        }
        upload(lower);
    }
}

WebTexture* webTexture(IDirect3DBaseTexture9* texture) {
    // Gives null for a null pointer or a texture of another class.
    return dynamic_cast<WebTexture*>(texture);
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture) {
    if (texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    if (usage != 0 || (pool != D3DPOOL_MANAGED && pool != D3DPOOL_DEFAULT)) {
        return D3DERR_INVALIDCALL;
    }
    WebTexture* created = nullptr;
    // On failure created stays null, and so does the caller's pointer.
    HRESULT result =
        WebTexture::create(webDevice(device), width, height, mipLevels, format, &created);
    *texture = created;
    return result;
}

// The page decoded every image it loaded with the browser's own decoder: the pixels come as
// R, G, B, A rows.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR fileName,
                                   IDirect3DTexture9** texture) {
    if (texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    WebDevice* web = webDevice(device);
    if (web == nullptr || fileName == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    int width = 0;
    int height = 0;
    BYTE* pixels =
        reinterpret_cast<BYTE*>(emscripten_get_preloaded_image_data(fileName, &width, &height));
    if (pixels == nullptr) {
        return E_FAIL;
    }
    WebTexture* created = nullptr;
    // Level count 0 asks for the complete chain, and X8R8G8B8 fits because a JPEG carries no
    // alpha.
    HRESULT result =
        width >= 1 && height >= 1 && width <= JPEG_LIMITS.maxSide && height <= JPEG_LIMITS.maxSide
            ? WebTexture::create(web, static_cast<UINT>(width), static_cast<UINT>(height), 0,
                                 D3DFMT_X8R8G8B8, &created)
            : E_FAIL;
    if (SUCCEEDED(result)) {
        BYTE* rows = created->levelBytes(0);
        // The decoded rows follow each other without gaps, so the source pointer runs on while the
        // target restarts at each row's pitch.
        const BYTE* from = pixels;
        for (int y = 0; y < height; ++y) {
            BYTE* to = rows + static_cast<std::size_t>(y) * created->pitch(0);
            for (int x = 0; x < width; ++x, from += 4, to += 4) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
                to[3] = 0xFF;
            }
        }
        // Uploads the picture and builds all the smaller levels from it, so it must come after the
        // copy.
        created->levelWritten(0);
        *texture = created;
    }
    // The decoded copy belongs to the caller and is freed whether or not the texture was made.
    std::free(pixels);
    return result;
}
