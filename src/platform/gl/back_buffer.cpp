// SPDX-License-Identifier: Zlib
// The back buffer as a surface: it is read when locked, so a lock between EndScene and Present
// sees the finished frame. Nothing written into a lock goes back to the back buffer.

#include <new>
#include <vector>

#include "platform/common/ref_counted.h"
#include "platform/gl/device.h"

namespace {

constexpr UINT BYTES_PER_PIXEL = 4;

class GlBackBuffer final : public RefCounted<IDirect3DSurface9> {
  public:
    explicit GlBackBuffer(GlDevice* device) : device_(device) { device_->AddRef(); }

    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
        if (locked == nullptr || !staging_.empty() || (rect != nullptr && !inside(*rect))) {
            return D3DERR_INVALIDCALL;
        }
        const std::size_t pitch = std::size_t{BYTES_PER_PIXEL} * width();
        try {
            staging_.resize(pitch * height());
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        if (!device_->readBackBuffer(staging_.data())) {
            staging_ = {};
            return D3DERR_INVALIDCALL;
        }
        const std::size_t left = rect ? static_cast<std::size_t>(rect->left) : 0;
        const std::size_t top = rect ? static_cast<std::size_t>(rect->top) : 0;
        locked->Pitch = static_cast<INT>(pitch);
        locked->pBits = staging_.data() + top * pitch + left * BYTES_PER_PIXEL;
        return D3D_OK;
    }

    HRESULT UnlockRect() override {
        if (staging_.empty()) {
            return D3DERR_INVALIDCALL;
        }
        staging_ = {};
        return D3D_OK;
    }

    // The back buffer is 8 bits a channel whatever format was asked for; its alpha is not
    // shown.
    HRESULT GetDesc(D3DSURFACE_DESC* description) override {
        if (description == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *description = {D3DFMT_X8R8G8B8, width(), height()};
        return D3D_OK;
    }

  private:
    ~GlBackBuffer() { device_->Release(); }

    UINT width() const { return device_->backBufferWidth(); }
    UINT height() const { return device_->backBufferHeight(); }

    bool inside(const RECT& rect) const {
        return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right &&
               rect.top < rect.bottom && rect.right <= static_cast<LONG>(width()) &&
               rect.bottom <= static_cast<LONG>(height());
    }

    GlDevice* device_;
    std::vector<BYTE> staging_;  // empty while unlocked
};

}  // namespace

HRESULT GlDevice::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                IDirect3DSurface9** surface) {
    if (surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    if (swapChain != 0 || backBuffer != 0 || type != D3DBACKBUFFER_TYPE_MONO) {
        return D3DERR_INVALIDCALL;
    }
    *surface = new GlBackBuffer(this);
    return D3D_OK;
}
