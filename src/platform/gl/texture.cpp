// SPDX-License-Identifier: Zlib
#include "platform/gl/texture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/d3dx.h"
#include "platform/gl/backend_files.h"
#include "platform/gl/device.h"
#include "platform/gl/gl_dialect.h"
#include "platform/gl/gl_helpers.h"
#include "platform/readers/texture_mipmaps.h"

namespace {

// The formats that create accepts; bytesPerTexel relies on L8 being the only one here that does
// not take four bytes.
bool offered(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_L8;
}

// Rounds a row up to a multiple of 4 bytes: 5 one-byte texels take 8 bytes, while 5 four-byte
// texels take exactly 20. The width is widened first, so the product is computed in size_t.
std::size_t rowPitch(UINT width, UINT bytesPerTexel) {
    return (std::size_t{width} * bytesPerTexel + 3) & ~std::size_t{3};
}

// Defines the bound texture's levels. The level count goes to GL first: a driver that sees only
// the top level and the default filter may store that level alone, then the full chain beside it
// once the next level comes, holding the top level twice (256 MiB more for 8192 x 8192).
void defineLevels(D3DFORMAT format, UINT width, UINT height, UINT levels) {
    // The level count must be at least 1, or the subtraction wraps; create and the texture's own
    // count ensure it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    defineTextureLevels(format, width, height, levels);
}

// One mipmap level, locked as a whole: the texels are copied out of the texture at LockRect
// and put back at UnlockRect.
class GlSurface final : public RefCounted<IDirect3DSurface9> {
  public:
    // Holds a reference on the texture, so the texture outlives its surfaces.
    GlSurface(GlTexture* texture, UINT level) : texture_(texture), level_(level) {
        texture_->AddRef();
    }

    // Reads the whole level even when a rectangle is given, because UnlockRect writes the whole
    // level back and the texels outside the rectangle must keep their values.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
        UINT height = texture_->levelHeight(level_);
        // A staging buffer with bytes in it means the surface is already locked.
        if (locked == nullptr || !staging_.empty() || (rect != nullptr && !inside(*rect))) {
            return D3DERR_INVALIDCALL;
        }
        std::size_t pitch = texture_->pitch(level_);
        try {
            staging_.resize(pitch * height);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        texture_->readLevel(level_, staging_.data(), pitch);
        std::size_t left = rect ? static_cast<std::size_t>(rect->left) : 0;
        std::size_t top = rect ? static_cast<std::size_t>(rect->top) : 0;
        locked->Pitch = static_cast<INT>(pitch);
        // For a four-byte format 16 texels wide the pitch is 64, so a rectangle at left 2, top 3
        // starts at byte 3 * 64 + 2 * 4 = 200.
        locked->pBits = staging_.data() + top * pitch + left * texture_->bytesPerTexel();
        return D3D_OK;
    }

    HRESULT UnlockRect() override {
        if (staging_.empty()) {
            return D3DERR_INVALIDCALL;
        }
        // Besides storing this level, writeLevel rebuilds the smaller ones that were never written
        // directly.
        texture_->writeLevel(level_, staging_.data(), texture_->pitch(level_));
        // Emptying the buffer is what marks the surface as unlocked.
        staging_ = {};
        return D3D_OK;
    }

    HRESULT GetDesc(D3DSURFACE_DESC* description) override {
        if (description == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *description = {texture_->format(), texture_->levelWidth(level_),
                        texture_->levelHeight(level_)};
        return D3D_OK;
    }

  private:
    ~GlSurface() { texture_->Release(); }

    // Right and bottom are exclusive, so a rectangle of the level's full size fits, and one
    // without width or height is refused.
    bool inside(const RECT& rect) const {
        auto width = static_cast<LONG>(texture_->levelWidth(level_));
        auto height = static_cast<LONG>(texture_->levelHeight(level_));
        return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right &&
               rect.top < rect.bottom && rect.right <= width && rect.bottom <= height;
    }

    GlTexture* texture_;
    UINT level_;
    std::vector<BYTE> staging_;  // empty while unlocked
};

}  // namespace

GlTexture::GlTexture(GlDevice* device, GLuint name, UINT width, UINT height, UINT levels,
                     D3DFORMAT format)
    : device_(device),
      name_(name),
      width_(width),
      height_(height),
      format_(format),
      written_(levels, false) {
    // Without a reader, the texels can be had back only from copies kept here, one per level and
    // zeroed at first. They are allocated before the device is referenced or told of the texture,
    // so a bad_alloc leaves nothing to undo there.
    if (readTextureLevel == nullptr) {
        for (UINT level = 0; level < levels; ++level) {
            copies_.emplace_back(pitch(level) * levelHeight(level), BYTE{0});
        }
    }
    device_->AddRef();
    device_->track(this);
}

// Release comes last, since it may give up the final reference to the device that untrack needs.
GlTexture::~GlTexture() {
    device_->untrack(this);
    glDeleteTextures(1, &name_);
    device_->Release();
}

// Defines the storage under a new name, then refills it from the copies. Where copies_ is empty,
// the loop does not run and only the storage is made.
void GlTexture::remake() {
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    defineLevels(format_, width_, height_, levels());
    for (UINT level = 0; level < copies_.size(); ++level) {
        uploadTextureRows(format_, level, 0, levelWidth(level), levelHeight(level),
                          copies_[level].data(), pitch(level));
    }
}

// Leaves the output untouched on failure, so callers start with a null pointer.
HRESULT GlTexture::create(GlDevice* device, UINT width, UINT height, UINT levels, D3DFORMAT format,
                          GlTexture** texture) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (device == nullptr || texture == nullptr || !offered(format) || width == 0 || height == 0 ||
        width > static_cast<UINT>(maxSize) || height > static_cast<UINT>(maxSize)) {
        return D3DERR_INVALIDCALL;
    }
    UINT complete = completeMipCount(width, height);
    // A request for 0 levels, or for more than the size allows, becomes the complete chain.
    levels = levels == 0 || levels > complete ? complete : levels;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Drops errors from earlier calls, so that a failure seen below comes from defining the
    // levels.
    glReportedError();
    defineLevels(format, width, height, levels);
    if (glReportedError()) {
        glDeleteTextures(1, &name);
        return E_OUTOFMEMORY;
    }
    // The constructor may throw while allocating; the GL name then has no owner and is deleted
    // here.
    try {
        *texture = new GlTexture(device, name, width, height, levels, format);
    } catch (const std::bad_alloc&) {
        glDeleteTextures(1, &name);
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// Each call makes a new surface with its own staging buffer and lock state, even for the same
// level.
HRESULT GlTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (surface == nullptr || level >= levels()) {
        return D3DERR_INVALIDCALL;
    }
    *surface = new GlSurface(this, level);
    return D3D_OK;
}

UINT GlTexture::levelWidth(UINT level) const {
    return mipSide(width_, level);
}

UINT GlTexture::levelHeight(UINT level) const {
    return mipSide(height_, level);
}

UINT GlTexture::bytesPerTexel() const {
    return format_ == D3DFMT_L8 ? 1 : 4;
}

std::size_t GlTexture::pitch(UINT level) const {
    return rowPitch(levelWidth(level), bytesPerTexel());
}

void GlTexture::readLevel(UINT level, BYTE* pixels, std::size_t pitch) const {
    // A texture has at least one level, so empty copies mean that the constructor found a reader,
    // and calling it here is valid.
    if (copies_.empty()) {
        glBindTexture(GL_TEXTURE_2D, name_);
        readTextureLevel(format_, level, pixels, pitch);
        return;
    }
    const std::size_t kept = this->pitch(level);
    const std::size_t row = std::size_t{levelWidth(level)} * bytesPerTexel();
    // Goes row by row because the caller's pitch may differ from the kept one. Only texel bytes
    // are copied, so padding in the caller's rows is not touched.
    for (UINT y = 0; y < levelHeight(level); ++y) {
        std::memcpy(pixels + y * pitch, copies_[level].data() + y * kept, row);
    }
}

// Sends a level to GL and keeps the copy, if there is one, in step with it. It does not mark the
// level as written, which lets writeLevel use it for levels it derives.
void GlTexture::upload(UINT level, const BYTE* pixels, std::size_t pitch) {
    glBindTexture(GL_TEXTURE_2D, name_);
    uploadTextureRows(format_, level, 0, levelWidth(level), levelHeight(level), pixels, pitch);
    if (copies_.empty()) {
        return;
    }
    // The caller's rows may be packed: an L8 level 5 texels wide can arrive with a pitch of 5,
    // while its copy uses 8.
    const std::size_t kept = this->pitch(level);
    const std::size_t row = std::size_t{levelWidth(level)} * bytesPerTexel();
    for (UINT y = 0; y < levelHeight(level); ++y) {
        std::memcpy(copies_[level].data() + y * kept, pixels + y * pitch, row);
    }
}

void GlTexture::putLevel(UINT level, const BYTE* pixels, std::size_t pitch) {
    upload(level, pixels, pitch);
    // From now on writeLevel on a larger level will not replace this one.
    written_[level] = true;
}

// Stores a level, then halves it step by step into the smaller ones. It stops at the first level
// that was written directly and leaves that one and all below it alone. Derived levels stay
// unmarked, so the next write derives them again.
void GlTexture::writeLevel(UINT level, const BYTE* pixels, std::size_t pitch) {
    putLevel(level, pixels, pitch);
    std::vector<BYTE> above;
    for (UINT lower = level + 1; lower < levels() && !written_[lower]; ++lower) {
        std::vector<BYTE> half = halveImage(pixels, levelWidth(lower - 1), levelHeight(lower - 1),
                                            pitch, bytesPerTexel());
        // The halved rows are packed without rounding to 4 bytes, so pitch() would be wrong here.
        std::size_t halfPitch = std::size_t{levelWidth(lower)} * bytesPerTexel();
        upload(lower, half.data(), halfPitch);
        // Keeps the new level alive past this pass, as pixels points into it on the next one. The
        // previous level is given up only now, after halveImage has read it.
        above = std::move(half);
        pixels = above.data();
        pitch = halfPitch;
    }
}

// Gives null for a null pointer and for a texture of another implementation.
GlTexture* glTexture(IDirect3DBaseTexture9* texture) {
    return dynamic_cast<GlTexture*>(texture);
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture) {
    if (texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    // Textures here are sampled only, and both pools keep them through a reset.
    if (usage != 0 || (pool != D3DPOOL_MANAGED && pool != D3DPOOL_DEFAULT)) {
        return D3DERR_INVALIDCALL;
    }
    // Stays null if create fails, so the caller then receives null along with the error.
    GlTexture* created = nullptr;
    HRESULT result =
        GlTexture::create(glDevice(device), width, height, mipLevels, format, &created);
    *texture = created;
    return result;
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR fileName,
                                   IDirect3DTexture9** texture) {
    if (texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    GlDevice* gl = glDevice(device);
    if (gl == nullptr || fileName == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    std::string path;
    std::optional<DecodedImage> image = readTextureImage(fileName, &path);
    if (!image) {
        return E_FAIL;
    }
    // One-byte images become luminance textures; the rest are stored as X8R8G8B8.
    D3DFORMAT format = image->bytesPerPixel == 1 ? D3DFMT_L8 : D3DFMT_X8R8G8B8;
    GlTexture* created = nullptr;
    // The 0 asks for the complete mipmap chain, which the loop below fills.
    HRESULT result = GlTexture::create(gl, static_cast<UINT>(image->width),
                                       static_cast<UINT>(image->height), 0, format, &created);
    if (FAILED(result)) {
        noteFailureReason(path, "the device cannot hold a texture of " +
                                    std::to_string(image->width) + " x " +
                                    std::to_string(image->height));
        return result;
    }
    // Each level goes to the texture as soon as it is made, and the processor's copy of the
    // one above is freed: at most two levels are held here besides the texture's own.
    forEachMipLevel(std::move(image->pixels), created->levelWidth(0), created->levelHeight(0),
                    created->bytesPerTexel(),
                    [created](UINT level, const std::vector<BYTE>& pixels, UINT width, UINT) {
                        // putLevel marks each level handed over as written, so a later unlock of a
                        // larger level does not replace it with a halved one. The rows arrive
                        // packed, hence the pitch of width times texel size.
                        created->putLevel(level, pixels.data(),
                                          std::size_t{width} * created->bytesPerTexel());
                    });
    *texture = created;
    return D3D_OK;
}
