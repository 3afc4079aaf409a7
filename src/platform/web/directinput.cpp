// SPDX-License-Identifier: Zlib
// The system keyboard and mouse in the page: the keys and buttons the page's events report,
// and the pointer lock's relative motion. An exclusive mouse needs the pointer locked (the
// page asks on the first click); losing the lock loses the device, as losing the focus does.

#include <cstring>

#include "platform/common/ref_counted.h"
#include "platform/directinput.h"
#include "platform/journal/hooks.h"
#include "platform/web/backend.h"

static constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
static constexpr HRESULT DIERR_ACQUIRED = makeResult(0x800700AAu);
static constexpr HRESULT DIERR_DEVICENOTREG = makeResult(0x80040154u);

enum class InputKind { keyboard, mouse };

class WebInputDevice final : public RefCounted<IDirectInputDevice8A> {
  public:
    explicit WebInputDevice(InputKind kind) : kind_(kind) {}

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        if (acquired_) {
            return DIERR_ACQUIRED;
        }
        const DIDATAFORMAT& expected = kind_ == InputKind::keyboard ? c_dfDIKeyboard : c_dfDIMouse;
        if (format == nullptr || format->dwFlags != expected.dwFlags ||
            format->dwDataSize != expected.dwDataSize) {
            return DIERR_INVALIDPARAM;
        }
        dataSize_ = format->dwDataSize;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        if (acquired_) {
            return DIERR_ACQUIRED;
        }
        const bool exclusive = (flags & DISCL_EXCLUSIVE) != 0;
        const bool nonExclusive = (flags & DISCL_NONEXCLUSIVE) != 0;
        const bool foreground = (flags & DISCL_FOREGROUND) != 0;
        const bool background = (flags & DISCL_BACKGROUND) != 0;
        if (exclusive == nonExclusive || foreground == background ||
            ((exclusive || foreground) && webWindow(window) == nullptr)) {
            return DIERR_INVALIDPARAM;
        }
        window_ = window;
        exclusive_ = exclusive;
        foreground_ = foreground;
        return DI_OK;
    }

    HRESULT Acquire() override { return journal::acquire(device(), acquireLive()); }

    HRESULT Unacquire() override {
        acquired_ = false;
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, void* data) override {
        return journal::deviceState(device(), readState(size, data), data, size);
    }

  private:
    ~WebInputDevice() = default;

    journal::Device device() const {
        return kind_ == InputKind::keyboard ? journal::Device::keyboard : journal::Device::mouse;
    }

    HRESULT acquireLive() {
        WebBackend* backend = webBackend();
        if (dataSize_ == 0) {
            return DIERR_INVALIDPARAM;
        }
        if (backend == nullptr || (foreground_ && !windowActive(*backend)) ||
            (needsPointerLock() && !backend->pointerLocked)) {
            return DIERR_OTHERAPPHASPRIO;
        }
        // A loss that no read has reported yet ended the old acquisition all the same.
        if (acquired_ && !lostAcquisition(*backend)) {
            return DI_OK;
        }
        acquired_ = true;
        focusLossesAtAcquire_ = backend->focusLosses;
        pointerLockLossesAtAcquire_ = backend->pointerLockLosses;
        // The first read after acquiring carries only what happened after it.
        if (kind_ == InputKind::mouse) {
            backend->motionX = 0;
            backend->motionY = 0;
            backend->wheel = 0;
            backend->buttonsPressed = {};
        } else {
            backend->keysPressed = {};
        }
        return DI_OK;
    }

    HRESULT readState(DWORD size, void* data) {
        if (data == nullptr || dataSize_ == 0 || size != dataSize_) {
            return DIERR_INVALIDPARAM;
        }
        if (!acquired_) {
            return DIERR_NOTACQUIRED;
        }
        WebBackend* backend = webBackend();
        if (backend == nullptr || lostAcquisition(*backend)) {
            Unacquire();
            return DIERR_INPUTLOST;
        }
        if (kind_ == InputKind::keyboard) {
            readKeyboard(*backend, static_cast<BYTE*>(data));
        } else {
            readMouse(*backend, static_cast<DIMOUSESTATE*>(data));
        }
        return DI_OK;
    }

    bool needsPointerLock() const { return kind_ == InputKind::mouse && exclusive_; }

    bool windowActive(const WebBackend& backend) const {
        return webWindow(window_) != nullptr && backend.activeReported;
    }

    bool lostAcquisition(const WebBackend& backend) const {
        return backend.focusLosses != focusLossesAtAcquire_ ||
               (foreground_ && !windowActive(backend)) ||
               (needsPointerLock() && backend.pointerLockLosses != pointerLockLossesAtAcquire_);
    }

    static void readKeyboard(WebBackend& backend, BYTE* snapshot) {
        for (std::size_t code = 0; code < 256; ++code) {
            snapshot[code] = backend.keysDown[code] || backend.keysPressed[code] ? 0x80 : 0;
        }
        backend.keysPressed = {};
    }

    static void readMouse(WebBackend& backend, DIMOUSESTATE* state) {
        std::memset(state, 0, sizeof(*state));
        state->lX = static_cast<LONG>(backend.motionX);
        state->lY = static_cast<LONG>(backend.motionY);
        state->lZ = static_cast<LONG>(backend.wheel);
        backend.motionX = 0;
        backend.motionY = 0;
        backend.wheel = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            state->rgbButtons[i] = backend.buttonsDown[i] || backend.buttonsPressed[i] ? 0x80 : 0;
        }
        backend.buttonsPressed = {};
    }

    InputKind kind_;
    DWORD dataSize_ = 0;
    HWND window_ = nullptr;
    bool exclusive_ = false;
    bool foreground_ = false;
    bool acquired_ = false;
    unsigned focusLossesAtAcquire_ = 0;
    unsigned pointerLockLossesAtAcquire_ = 0;
};

class WebDirectInput final : public RefCounted<IDirectInput8A> {
  public:
    HRESULT CreateDevice(REFGUID device, IDirectInputDevice8A** inputDevice,
                         IUnknown* outer) override {
        if (inputDevice == nullptr || outer != nullptr) {
            return DIERR_INVALIDPARAM;
        }
        *inputDevice = nullptr;
        if (device == GUID_SysKeyboard) {
            *inputDevice = new WebInputDevice(InputKind::keyboard);
        } else if (device == GUID_SysMouse) {
            *inputDevice = new WebInputDevice(InputKind::mouse);
        } else {
            return DIERR_DEVICENOTREG;
        }
        return DI_OK;
    }

  private:
    ~WebDirectInput() = default;
};

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID interfaceId, void** out,
                           IUnknown* outer) {
    if (out == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    *out = nullptr;
    if (instance == nullptr || version != DIRECTINPUT_VERSION || outer != nullptr) {
        return DIERR_INVALIDPARAM;
    }
    if (!(interfaceId == IID_IDirectInput8A)) {
        return makeResult(0x80004002u);  // no such interface
    }
    *out = static_cast<IDirectInput8A*>(new WebDirectInput());
    return DI_OK;
}
