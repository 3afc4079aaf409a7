// SPDX-License-Identifier: Zlib
// The system keyboard and mouse over a backend's input readers (input_reader.h): one device
// object of each kind per CreateDevice, acquired only while the program's window is active
// when the program asks for a foreground device. A read shows every key and button press the
// window system reported since the read before, even one let go before it (press_latch.h).

#include <iterator>
#include <memory>
#include <utility>

#include "platform/common/input_reader.h"
#include "platform/common/press_latch.h"
#include "platform/common/ref_counted.h"
#include "platform/common/window_system.h"
#include "platform/directinput.h"
#include "platform/journal/hooks.h"

// Serves keyboard and mouse state through reference-counted objects: DirectInput8Create hands out
// a factory, and CreateDevice wraps a backend's InputReader in a device. A device needs a data
// format before Acquire can succeed, and its format and cooperative level change only while it is
// unacquired. Acquire starts the reader and restarts the press latches. GetDeviceState then checks
// that the acquisition still holds, takes the reader's present state and lets the latches add
// presses from the window system's records. A loss found by a read unacquires the device, so the
// program must acquire it again before reading on.
static constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
static constexpr HRESULT DIERR_ACQUIRED = makeResult(0x800700AAu);
static constexpr HRESULT DIERR_DEVICENOTREG = makeResult(0x80040154u);
static constexpr HRESULT E_NOINTERFACE = makeResult(0x80004002u);

namespace {

// The device is either unacquired or acquired, and acquired_ pairs each reader_->start with one
// reader_->stop. Reads, losses and the destructor all leave the acquired state through Unacquire,
// which keeps that pairing.
class InputDevice final : public RefCounted<IDirectInputDevice8A> {
  public:
    // The latch count matches the bytes controls() points at: 256 keys, or the length of the
    // button array taken from a temporary DIMOUSESTATE. PressLatches::show rewrites one byte per
    // latch, so a larger count would run past the caller's data.
    InputDevice(InputKind kind, std::unique_ptr<InputReader> reader)
        : kind_(kind),
          reader_(std::move(reader)),
          latches_(kind == InputKind::keyboard ? 256 : std::size(DIMOUSESTATE{}.rgbButtons)) {}

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        if (acquired_) {
            return DIERR_ACQUIRED;
        }
        const DIDATAFORMAT& expected = kind_ == InputKind::keyboard ? c_dfDIKeyboard : c_dfDIMouse;
        // Only the flags and the total size are compared with the standard format, not the list of
        // objects inside it.
        if (format == nullptr || format->dwFlags != expected.dwFlags ||
            format->dwDataSize != expected.dwDataSize) {
            return DIERR_INVALIDPARAM;
        }
        // A nonzero size also marks that a format was set: acquireLive and readState refuse while
        // it is 0.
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
        // Equality catches both bad cases of a pair: neither flag given (false == false) and both
        // given (true == true). A background, non-exclusive device passes with a null window.
        if (exclusive == nonExclusive || foreground == background ||
            ((exclusive || foreground) && liveWindow(window) == nullptr)) {
            return DIERR_INVALIDPARAM;
        }
        window_ = window;
        exclusive_ = exclusive;
        foreground_ = foreground;
        return DI_OK;
    }

    // The live acquisition runs first, as an argument, and the program gets what the journal
    // returns for it.
    HRESULT Acquire() override { return journal::acquire(device(), acquireLive()); }

    HRESULT Unacquire() override {
        // Repeated calls do nothing, so the reader is never stopped twice for one start. No window
        // system is needed here, since a device may be released after it stopped.
        if (acquired_) {
            acquired_ = false;
            reader_->stop();
        }
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, void* data) override {
        return journal::deviceState(device(), readState(size, data), data, size);
    }

  private:
    // A device given back while acquired gives the mouse back to the system first.
    ~InputDevice() override { Unacquire(); }

    journal::Device device() const {
        return kind_ == InputKind::keyboard ? journal::Device::keyboard : journal::Device::mouse;
    }

    HRESULT acquireLive() {
        WindowSystem* system = windowSystem();
        if (dataSize_ == 0) {
            return DIERR_INVALIDPARAM;
        }
        if (system == nullptr || (foreground_ && !windowActive(*system)) ||
            !reader_->mayAcquire(exclusive_)) {
            return DIERR_OTHERAPPHASPRIO;
        }
        // Acquiring a device that still holds its acquisition must not restart the latches, or
        // presses not yet shown would be dropped.
        if (acquired_ && !lostAcquisition(*system)) {
            return DI_OK;
        }
        // A loss that no read has reported yet ended the old acquisition all the same.
        Unacquire();
        acquired_ = true;
        // A count rather than a flag catches a loss that was already made good: with 3 stored here
        // and 4 at the next read, the acquisition is over even if the window is active again.
        focusLossesAtAcquire_ = system->focusLosses;
        reader_->start(exclusive_);
        // Presses made before this point count as shown, so the first read does not report them.
        latches_.restart(presses(*system));
        return DI_OK;
    }

    HRESULT readState(DWORD size, void* data) {
        if (data == nullptr || dataSize_ == 0 || size != dataSize_) {
            return DIERR_INVALIDPARAM;
        }
        if (!acquired_) {
            return DIERR_NOTACQUIRED;
        }
        WindowSystem* system = windowSystem();
        if (system == nullptr || lostAcquisition(*system)) {
            // The loss is reported once; later reads return DIERR_NOTACQUIRED until the program
            // acquires the device again.
            Unacquire();
            return DIERR_INPUTLOST;
        }
        reader_->read(data);
        // Must follow the read, because the latches combine the bytes just written with the
        // recorded presses and overwrite them in place. The mouse's movement fields stay as the
        // reader left them.
        latches_.show(presses(*system), controls(data));
        return DI_OK;
    }

    const PressRecord& presses(const WindowSystem& system) const {
        return kind_ == InputKind::keyboard ? system.keyPresses : system.buttonPresses;
    }

    // The bytes of the keys or the buttons in a read's data.
    BYTE* controls(void* data) const {
        return kind_ == InputKind::keyboard ? static_cast<BYTE*>(data)
                                            : static_cast<DIMOUSESTATE*>(data)->rgbButtons;
    }

    bool windowActive(WindowSystem& system) const {
        return liveWindow(window_) != nullptr && system.isActive();
    }

    bool lostAcquisition(WindowSystem& system) const {
        return system.focusLosses != focusLossesAtAcquire_ ||
               (foreground_ && !windowActive(system)) || reader_->lost();
    }

    InputKind kind_;
    std::unique_ptr<InputReader> reader_;
    PressLatches latches_;
    DWORD dataSize_ = 0;
    HWND window_ = nullptr;
    bool exclusive_ = false;
    bool foreground_ = false;
    bool acquired_ = false;
    unsigned focusLossesAtAcquire_ = 0;
};

class DirectInput final : public RefCounted<IDirectInput8A> {
  public:
    HRESULT CreateDevice(REFGUID device, IDirectInputDevice8A** inputDevice,
                         IUnknown* outer) override {
        if (inputDevice == nullptr || outer != nullptr) {
            return DIERR_INVALIDPARAM;
        }
        *inputDevice = nullptr;
        if (device == GUID_SysKeyboard) {
            *inputDevice = makeDevice(InputKind::keyboard);
        } else if (device == GUID_SysMouse) {
            *inputDevice = makeDevice(InputKind::mouse);
        } else {
            return DIERR_DEVICENOTREG;
        }
        return DI_OK;
    }

  private:
    ~DirectInput() override = default;

    static IDirectInputDevice8A* makeDevice(InputKind kind) {
        return new InputDevice(kind, makeInputReader(kind));
    }
};

}  // namespace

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
    *out = static_cast<IDirectInput8A*>(new DirectInput());
    // The new object starts with one reference, which now belongs to the caller.
    return DI_OK;
}
