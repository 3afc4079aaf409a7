// SPDX-License-Identifier: Zlib
// The system keyboard and mouse over SDL: the keyboard from SDL's key state, the mouse from
// its relative motion (an exclusive mouse turns relative mode on, which hides and captures
// the cursor) and the wheel motion the message pump gathers.

#include <SDL.h>

#include <cstring>

#include "platform/directinput.h"
#include "platform/journal/hooks.h"
#include "platform/native/backend.h"
#include "platform/native/ref_counted.h"
#include "platform/native/scan_codes.h"

static constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
static constexpr HRESULT DIERR_ACQUIRED = makeResult(0x800700AAu);
static constexpr HRESULT DIERR_DEVICENOTREG = makeResult(0x80040154u);
static constexpr HRESULT E_NOINTERFACE = makeResult(0x80004002u);

enum class InputKind { keyboard, mouse };

class NativeInputDevice final : public RefCounted<IDirectInputDevice8A> {
  public:
    explicit NativeInputDevice(InputKind kind) : kind_(kind) {}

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

    // One of exclusive and non-exclusive, one of foreground and background; foreground and
    // exclusive access need the program's window.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        if (acquired_) {
            return DIERR_ACQUIRED;
        }
        const bool exclusive = (flags & DISCL_EXCLUSIVE) != 0;
        const bool nonExclusive = (flags & DISCL_NONEXCLUSIVE) != 0;
        const bool foreground = (flags & DISCL_FOREGROUND) != 0;
        const bool background = (flags & DISCL_BACKGROUND) != 0;
        if (exclusive == nonExclusive || foreground == background ||
            ((exclusive || foreground) && nativeWindow(window) == nullptr)) {
            return DIERR_INVALIDPARAM;
        }
        window_ = window;
        exclusive_ = exclusive;
        foreground_ = foreground;
        return DI_OK;
    }

    HRESULT Acquire() override { return journal::acquire(device(), acquireLive()); }

    HRESULT Unacquire() override {
        if (acquired_) {
            acquired_ = false;
            stopMouse();
        }
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, void* data) override {
        return journal::deviceState(device(), readState(size, data), data, size);
    }

  private:
    // A device given back while acquired gives the mouse back to the system first.
    ~NativeInputDevice() { Unacquire(); }

    journal::Device device() const {
        return kind_ == InputKind::keyboard ? journal::Device::keyboard : journal::Device::mouse;
    }

    HRESULT acquireLive() {
        NativeBackend* backend = nativeBackend();
        if (dataSize_ == 0) {
            return DIERR_INVALIDPARAM;
        }
        if (backend == nullptr || (foreground_ && !windowFocused())) {
            return DIERR_OTHERAPPHASPRIO;
        }
        if (acquired_) {
            return DI_OK;
        }
        acquired_ = true;
        focusLossesAtAcquire_ = backend->focusLosses;
        if (kind_ == InputKind::mouse) {
            startMouse(*backend);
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
        NativeBackend* backend = nativeBackend();
        if (backend == nullptr || lostAcquisition(*backend)) {
            Unacquire();
            return DIERR_INPUTLOST;
        }
        if (kind_ == InputKind::keyboard) {
            readKeyboard(static_cast<BYTE*>(data));
        } else {
            readMouse(*backend, static_cast<DIMOUSESTATE*>(data));
        }
        return DI_OK;
    }

    bool windowFocused() const {
        const NativeWindow* window = nativeWindow(window_);
        return window != nullptr && windowHasFocus(*window);
    }

    bool lostAcquisition(const NativeBackend& backend) const {
        return backend.focusLosses != focusLossesAtAcquire_ || (foreground_ && !windowFocused());
    }

    // The first read after acquiring carries only motion made after it.
    void startMouse(NativeBackend& backend) {
        if (exclusive_) {
            SDL_SetRelativeMouseMode(SDL_TRUE);
        }
        SDL_GetRelativeMouseState(nullptr, nullptr);
        backend.wheel = 0;
    }

    void stopMouse() {
        if (kind_ == InputKind::mouse && exclusive_ && nativeBackend() != nullptr) {
            SDL_SetRelativeMouseMode(SDL_FALSE);
        }
    }

    static void readKeyboard(BYTE* snapshot) {
        int keyCount = 0;
        const Uint8* keys = SDL_GetKeyboardState(&keyCount);
        fillKeySnapshot(keys, keyCount, snapshot);
    }

    static void readMouse(NativeBackend& backend, DIMOUSESTATE* state) {
        int x = 0;
        int y = 0;
        const Uint32 buttons = SDL_GetRelativeMouseState(&x, &y);
        std::memset(state, 0, sizeof(*state));
        state->lX = x;
        state->lY = y;
        state->lZ = static_cast<LONG>(backend.wheel);
        backend.wheel = 0;
        // The platform's order: left, right, middle, first extra button.
        const Uint32 order[4] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK,
                                 SDL_BUTTON_X1MASK};
        for (int i = 0; i < 4; ++i) {
            state->rgbButtons[i] = (buttons & order[i]) != 0 ? 0x80 : 0;
        }
    }

    InputKind kind_;
    DWORD dataSize_ = 0;
    HWND window_ = nullptr;
    bool exclusive_ = false;
    bool foreground_ = false;
    bool acquired_ = false;
    unsigned focusLossesAtAcquire_ = 0;
};

class NativeDirectInput final : public RefCounted<IDirectInput8A> {
  public:
    HRESULT CreateDevice(REFGUID device, IDirectInputDevice8A** inputDevice,
                         IUnknown* outer) override {
        if (inputDevice == nullptr || outer != nullptr) {
            return DIERR_INVALIDPARAM;
        }
        *inputDevice = nullptr;
        if (device == GUID_SysKeyboard) {
            *inputDevice = new NativeInputDevice(InputKind::keyboard);
        } else if (device == GUID_SysMouse) {
            *inputDevice = new NativeInputDevice(InputKind::mouse);
        } else {
            return DIERR_DEVICENOTREG;
        }
        return DI_OK;
    }

  private:
    ~NativeDirectInput() = default;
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
        return E_NOINTERFACE;
    }
    *out = static_cast<IDirectInput8A*>(new NativeDirectInput());
    return DI_OK;
}
