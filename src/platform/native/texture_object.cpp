// SPDX-License-Identifier: Zlib
#include "platform/native/texture_object.h"
#include "platform/native/ref_counted.h"

#include <algorithm>
#include <new>

#include "platform/d3dx.h"
#include "platform/native/backend.h"
#include "platform/native/data_files.h"
#include "platform/native/device.h"
#include "platform/native/gl_helpers.h"
#include "platform/readers/asset_file.h"
#include "platform/readers/jpeg_decoder.h"
#include "platform/readers/texture_mipmaps.h"

namespace {

// The JPEG at path, or nothing with *reason saying why.
std::optional<DecodedImage> readJpegFile(const char* path, std::string* reason) {
    std::optional<std::string> bytes = readAssetFile(path, JPEG_LIMITS.maxFileBytes, reason);
    if (!bytes) {
        return std::nullopt;
    }
    return decodeJpeg(reinterpret_cast<const BYTE*>(bytes->data()), bytes->size(), reason);
}

// How a Direct3D format is stored in GL, how its texels are passed in and out, and which stored
// channel the sampler sees as red, green, blue and alpha.
struct GlFormat {
    GLint internalFormat;
    GLenum format;
    GLint swizzle[4];
};

// 32-bit formats are B, G, R, A bytes in memory; X8R8G8B8 samples as opaque.
bool glFormatOf(D3DFORMAT format, GlFormat* gl) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
            *gl = {GL_RGBA8, GL_BGRA, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
            return true;
        case D3DFMT_X8R8G8B8:
            *gl = {GL_RGBA8, GL_BGRA, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
            return true;
        // One byte per texel is stored as red, and the swizzle repeats it in green and blue, so it
        // samples as an opaque grey.
        case D3DFMT_L8:
            *gl = {GL_R8, GL_RED, {GL_RED, GL_RED, GL_RED, GL_ONE}};
            return true;
        default:
            return false;
    }
}

// An unknown format gives a zeroed result. The callers pass a texture's own format_, which create
// has already checked.
GlFormat glFormatOf(D3DFORMAT format) {
    GlFormat gl = {};
    glFormatOf(format, &gl);
    return gl;
}

// Rows go to GL in bands of at most this many bytes: a driver may stage what it is given in a
// copy of its own, which for a whole 8192 x 8192 level would cost another 256 MiB.
constexpr std::size_t UPLOAD_BAND_BYTES = std::size_t{16} << 20;

// Rounds a row up to a multiple of 4 bytes: 5 one-byte texels take 8 bytes, while rows of 4-byte
// texels stay as they are.
std::size_t rowPitch(UINT width, UINT bytesPerTexel) {
    return (std::size_t{width} * bytesPerTexel + 3) & ~std::size_t{3};
}

// Tells GL how rows of pitch bytes are laid out, and puts its defaults back afterwards.
class RowLayout {
  public:
    // GL counts the row length in texels, so pitch must be a multiple of bytesPerTexel. Alignment
    // 1 stops GL from adding padding of its own. The caller names the pack settings for reading
    // and the unpack settings for uploading.
    RowLayout(GLenum alignment, GLenum rowLength, std::size_t pitch, UINT bytesPerTexel)
        : alignment_(alignment), rowLength_(rowLength) {
        glPixelStorei(alignment_, 1);
        glPixelStorei(rowLength_, static_cast<GLint>(pitch / bytesPerTexel));
    }
    ~RowLayout() {
        glPixelStorei(alignment_, 4);
        glPixelStorei(rowLength_, 0);
    }
    RowLayout(const RowLayout&) = delete;
    RowLayout& operator=(const RowLayout&) = delete;

  private:
    GLenum alignment_;
    GLenum rowLength_;
};

// One mipmap level, locked as a whole: the texels are copied out of GL at LockRect and put
// back at UnlockRect.
class NativeSurface final : public RefCounted<IDirect3DSurface9> {
  public:
    // The surface holds a reference on its texture, given back in the destructor, so the texture
    // outlives every surface made from it.
    NativeSurface(NativeTexture* texture, UINT level) : texture_(texture), level_(level) {
        texture_->AddRef();
    }

    // The rectangle only moves the returned pointer; the whole level is read, and UnlockRect
    // writes the whole level back. The flags are ignored, so a lock meant only for reading costs
    // the same.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
        UINT height = texture_->levelHeight(level_);
        // A filled staging_ is the mark of a locked surface, so a second lock before the unlock is
        // refused.
        if (locked == nullptr || !staging_.empty() || (rect != nullptr && !inside(*rect))) {
            return D3DERR_INVALIDCALL;
        }
        std::size_t pitch = texture_->pitch(level_);
        try {
            // If this throws, staging_ is still empty and the surface counts as unlocked.
            staging_.resize(pitch * height);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        texture_->readLevel(level_, staging_.data(), pitch);
        std::size_t left = rect ? static_cast<std::size_t>(rect->left) : 0;
        std::size_t top = rect ? static_cast<std::size_t>(rect->top) : 0;
        locked->Pitch = static_cast<INT>(pitch);
        // In an L8 level 5 texels wide the pitch is 8, so a rectangle starting at left 2, top 3
        // begins at byte 3 * 8 + 2 = 26.
        locked->pBits = staging_.data() + top * pitch + left * texture_->bytesPerTexel();
        return D3D_OK;
    }

    HRESULT UnlockRect() override {
        if (staging_.empty()) {
            return D3DERR_INVALIDCALL;
        }
        // Through writeLevel this also remakes the smaller levels that follow, up to the first one
        // that was written itself.
        texture_->writeLevel(level_, staging_.data(), texture_->pitch(level_));
        // Emptying the buffer is what marks the surface unlocked; pointers from LockRect end here.
        staging_ = {};
        return D3D_OK;
    }

  private:
    ~NativeSurface() { texture_->Release(); }

    bool inside(const RECT& rect) const {
        auto width = static_cast<LONG>(texture_->levelWidth(level_));
        auto height = static_cast<LONG>(texture_->levelHeight(level_));
        return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right &&
               rect.top < rect.bottom && rect.right <= width && rect.bottom <= height;
    }

    NativeTexture* texture_;
    UINT level_;
    std::vector<BYTE> staging_;  // empty while unlocked
};

}  // namespace

// Takes over the GL name, which the destructor deletes, and holds a reference on the device. No
// level counts as written yet, because create allocates storage without texels.
NativeTexture::NativeTexture(NativeDevice* device, GLuint name, UINT width, UINT height,
                             UINT levels, D3DFORMAT format)
    : device_(device),
      name_(name),
      width_(width),
      height_(height),
      format_(format),
      written_(levels, false) {
    device_->AddRef();
}

NativeTexture::~NativeTexture() {
    // The name is deleted while this texture's reference still holds the device, since the Release
    // below may be the last.
    glDeleteTextures(1, &name_);
    device_->Release();
}

HRESULT NativeTexture::create(NativeDevice* device, UINT width, UINT height, UINT levels,
                              D3DFORMAT format, NativeTexture** texture) {
    GlFormat gl = {};
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // The format test also fills gl for the calls below. Should the size query fail, maxSize stays
    // 0 and every size is refused.
    if (device == nullptr || texture == nullptr || !glFormatOf(format, &gl) || width == 0 ||
        height == 0 || width > static_cast<UINT>(maxSize) || height > static_cast<UINT>(maxSize)) {
        return D3DERR_INVALIDCALL;
    }
    UINT complete = completeMipCount(width, height);
    // Zero asks for the full chain and a larger count is cut to it: for 256 x 64, which has 9
    // levels, 0 and 12 both become 9, while 3 stays 3.
    levels = levels == 0 || levels > complete ? complete : levels;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glReportedError();
    for (UINT level = 0; level < levels; ++level) {
        // A null pointer allocates the level without filling it; its texels are undefined until
        // putLevel or writeLevel supplies them.
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), gl.internalFormat,
                     static_cast<GLsizei>(mipSide(width, level)),
                     static_cast<GLsizei>(mipSide(height, level)), 0, gl.format, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    // GL otherwise expects the chain to run down to 1 x 1, and a shorter one would be incomplete
    // for mipmapped sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, gl.swizzle);
    // One check covers all the levels and parameters above, so a failure at any level gives up the
    // whole texture.
    if (glReportedError()) {
        glDeleteTextures(1, &name);
        return E_OUTOFMEMORY;
    }
    *texture = new NativeTexture(device, name, width, height, levels, format);
    return D3D_OK;
}

// Each call makes a new surface with its own staging buffer, so the lock state belongs to the
// surface object and not to the level.
HRESULT NativeTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (surface == nullptr || level >= levels()) {
        return D3DERR_INVALIDCALL;
    }
    *surface = new NativeSurface(this, level);
    return D3D_OK;
}

UINT NativeTexture::levelWidth(UINT level) const {
    return mipSide(width_, level);
}

UINT NativeTexture::levelHeight(UINT level) const {
    return mipSide(height_, level);
}

UINT NativeTexture::bytesPerTexel() const {
    return format_ == D3DFMT_L8 ? 1 : 4;
}

std::size_t NativeTexture::pitch(UINT level) const {
    return rowPitch(levelWidth(level), bytesPerTexel());
}

// The buffer must hold pitch bytes for every row of the level, as LockRect provides. The swizzle
// applies to sampling only, so an X8R8G8B8 level gives back its stored fourth byte, not the opaque
// alpha a shader sees.
void NativeTexture::readLevel(UINT level, BYTE* pixels, std::size_t pitch) const {
    RowLayout layout(GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, pitch, bytesPerTexel());
    glBindTexture(GL_TEXTURE_2D, name_);
    glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), glFormatOf(format_).format,
                  GL_UNSIGNED_BYTE, pixels);
}

// Sends texels without touching written_, which lets writeLevel fill derived levels that may be
// remade later.
void NativeTexture::upload(UINT level, const BYTE* pixels, std::size_t pitch) {
    RowLayout layout(GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, pitch, bytesPerTexel());
    glBindTexture(GL_TEXTURE_2D, name_);
    UINT height = levelHeight(level);
    // A level 8192 texels wide at 4 bytes has a pitch of 32768, so a band is 512 rows and 8192
    // rows take 16 calls. The minimum of 1 keeps the loop moving if a single row exceeds the band
    // size.
    auto band = static_cast<UINT>(std::max<std::size_t>(UPLOAD_BAND_BYTES / pitch, 1));
    for (UINT top = 0; top < height; top += band) {
        UINT rows = std::min(band, height - top);
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, static_cast<GLint>(top),
                        static_cast<GLsizei>(levelWidth(level)), static_cast<GLsizei>(rows),
                        glFormatOf(format_).format, GL_UNSIGNED_BYTE, pixels + top * pitch);
    }
}

// Marks the level as supplied by a caller, so a later writeLevel on a larger level stops before
// it. The other levels are left alone.
void NativeTexture::putLevel(UINT level, const BYTE* pixels, std::size_t pitch) {
    upload(level, pixels, pitch);
    written_[level] = true;
}

// Stores a level and derives the smaller ones after it until it meets one already written. Derived
// levels stay unmarked and are remade by the next write above them. With 4 levels, writing 0
// derives 1 to 3; writing 2 then derives 3 again; writing 0 once more remakes only 1.
void NativeTexture::writeLevel(UINT level, const BYTE* pixels, std::size_t pitch) {
    putLevel(level, pixels, pitch);
    // Owns the level that pixels points to after the first pass. It is replaced only once the next
    // level has been computed from it.
    std::vector<BYTE> above;
    for (UINT lower = level + 1; lower < levels() && !written_[lower]; ++lower) {
        std::vector<BYTE> half = halveImage(pixels, levelWidth(lower - 1), levelHeight(lower - 1),
                                            pitch, bytesPerTexel());
        // halveImage packs its rows, so the texture's padded pitch would be wrong here: an L8
        // level 5 texels wide has 5 bytes per row, not 8.
        std::size_t halfPitch = std::size_t{levelWidth(lower)} * bytesPerTexel();
        upload(lower, half.data(), halfPitch);
        above = std::move(half);
        pixels = above.data();
        pitch = halfPitch;
    }
}

// Gives null for a null pointer and for a texture of another class.
NativeTexture* nativeTexture(IDirect3DBaseTexture9* texture) {
    return dynamic_cast<NativeTexture*>(texture);
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture) {
    if (texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    // Textures here are sampled only; the context outlives resets, so both pools keep them.
    if (usage != 0 || (pool != D3DPOOL_MANAGED && pool != D3DPOOL_DEFAULT)) {
        return D3DERR_INVALIDCALL;
    }
    NativeTexture* created = nullptr;
    // If create fails, created stays null, so the caller gets a null texture along with the error.
    HRESULT result =
        NativeTexture::create(nativeDevice(device), width, height, mipLevels, format, &created);
    *texture = created;
    return result;
}

// Finds the file, decodes it, creates a texture with a full chain and fills it level by level.
// *texture is set to null early and to the new texture only at the end, so the failure returns
// after that leave it null.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR fileName,
                                   IDirect3DTexture9** texture) {
    if (texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    NativeDevice* native = nativeDevice(device);
    if (native == nullptr || fileName == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const std::string path = locateDataFile(fileName);
    std::string reason;
    std::optional<DecodedImage> image = readJpegFile(path.c_str(), &reason);
    if (!image) {
        // The result code cannot say what went wrong, so the reason is noted together with the
        // path.
        noteFailureReason(path, dataFileReason(fileName, path, reason));
        return E_FAIL;
    }
    // Grey pictures keep one byte per texel, a quarter of the space. The others use the format
    // that ignores the fourth byte, since a JPEG carries no alpha.
    D3DFORMAT format = image->bytesPerPixel == 1 ? D3DFMT_L8 : D3DFMT_X8R8G8B8;
    NativeTexture* created = nullptr;
    HRESULT result = NativeTexture::create(native, static_cast<UINT>(image->width),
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
                        // The levels arrive ready made, so putLevel is used; writeLevel would
                        // derive the smaller ones again each time. The rows are packed, hence a
                        // pitch of width times texel size and not the texture's padded one.
                        created->putLevel(level, pixels.data(),
                                          std::size_t{width} * created->bytesPerTexel());
                    });
    *texture = created;
    return D3D_OK;
}
