// SPDX-License-Identifier: Zlib
// The system keyboard and mouse over SDL: the keyboard from SDL's key state, the mouse from
// its relative motion (an exclusive mouse turns relative mode on, which hides and captures
// the cursor) and the wheel motion the message pump gathers. Keys and buttons pressed since
// the last read show as down even when they were let go before it (see PressLatch).

#include <SDL.h>

#include <array>
#include <cstring>

#include "platform/common/ref_counted.h"
#include "platform/directinput.h"
#include "platform/journal/hooks.h"
#include "platform/native/backend.h"
#include "platform/native/press_latch.h"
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
        if (acquired_ && !lostAcquisition(*backend)) {
            return DI_OK;
        }
        // A loss that no read has reported yet ended the old acquisition all the same.
        Unacquire();
        acquired_ = true;
        focusLossesAtAcquire_ = backend->focusLosses;
        restartLatches(*backend);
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
            readKeyboard(*backend, static_cast<BYTE*>(data));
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
    void startMouse(NativeBackend& backend) const {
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

    void restartLatches(const NativeBackend& backend) {
        for (std::size_t code = 0; code < keyLatches_.size(); ++code) {
            keyLatches_[code].restart(backend.keyPresses[code]);
        }
        for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
            buttonLatches_[i].restart(backend.buttonPresses[BUTTONS[i]]);
        }
    }

    void readKeyboard(const NativeBackend& backend, BYTE* snapshot) {
        int keyCount = 0;
        const Uint8* keys = SDL_GetKeyboardState(&keyCount);
        std::array<Uint8, SDL_NUM_SCANCODES> shown = {};
        for (std::size_t code = 0; code < shown.size(); ++code) {
            const bool downNow = static_cast<int>(code) < keyCount && keys[code] != 0;
            shown[code] = keyLatches_[code].read(downNow, backend.keyPresses[code]) ? 1 : 0;
        }
        fillKeySnapshot(shown.data(), static_cast<int>(shown.size()), snapshot);
    }

    void readMouse(NativeBackend& backend, DIMOUSESTATE* state) {
        int x = 0;
        int y = 0;
        const Uint32 buttons = SDL_GetRelativeMouseState(&x, &y);
        std::memset(state, 0, sizeof(*state));
        state->lX = x;
        state->lY = y;
        state->lZ = static_cast<LONG>(backend.wheel);
        backend.wheel = 0;
        for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
            const bool downNow = (buttons & SDL_BUTTON(BUTTONS[i])) != 0;
            const bool shown = buttonLatches_[i].read(downNow, backend.buttonPresses[BUTTONS[i]]);
            state->rgbButtons[i] = shown ? 0x80 : 0;
        }
    }

    // SDL's buttons in the platform's order: left, right, middle, first extra button.
    static constexpr std::array<int, 4> BUTTONS = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT,
                                                   SDL_BUTTON_MIDDLE, SDL_BUTTON_X1};

    InputKind kind_;
    DWORD dataSize_ = 0;
    HWND window_ = nullptr;
    bool exclusive_ = false;
    bool foreground_ = false;
    bool acquired_ = false;
    unsigned focusLossesAtAcquire_ = 0;
    std::array<PressLatch, SDL_NUM_SCANCODES> keyLatches_ = {};
    std::array<PressLatch, BUTTONS.size()> buttonLatches_ = {};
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
