// SPDX-License-Identifier: Zlib
// DirectInput and its keyboard and mouse, read from the script's keys and mouse motion.

#include <algorithm>
#include <cstring>

#include "platform/directinput.h"
#include "platform/journal/hooks.h"
#include "platform/scripted/record.h"

using namespace scripted;

namespace {

// Answers keyboard and mouse reads from the script. DirectInput8Create gives the root object,
// whose CreateDevice makes a keyboard or a mouse, both of one class told apart by a flag. A device
// must be acquired before its state can be read, and that mark is kept in the script, so devices
// of the same kind share it. The results of Acquire and GetDeviceState pass through the journal's
// hooks, whose return value is what the caller gets.
std::string guid(REFGUID id) {
    if (id == GUID_SysKeyboard) {
        return "GUID_SysKeyboard";
    }
    if (id == GUID_SysMouse) {
        return "GUID_SysMouse";
    }
    return id == IID_IDirectInput8A ? "IID_IDirectInput8A" : "unknown";
}

class ScriptedInputDevice final : public Scripted<IDirectInputDevice8A> {
  public:
    explicit ScriptedInputDevice(bool keyboard)
        : Scripted(keyboard ? "keyboard" : "mouse"), keyboard_(keyboard) {}

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        // Formats are recognised by data size and flags and not by address, so a copy of a
        // standard format counts as that format.
        const bool isKeyboardFormat = format->dwDataSize == c_dfDIKeyboard.dwDataSize &&
                                      format->dwFlags == c_dfDIKeyboard.dwFlags;
        const bool isMouseFormat =
            format->dwDataSize == c_dfDIMouse.dwDataSize && format->dwFlags == c_dfDIMouse.dwFlags;
        return log("SetDataFormat", {isKeyboardFormat ? "c_dfDIKeyboard"
                                     : isMouseFormat  ? "c_dfDIMouse"
                                                      : "unknown"});
    }
    HRESULT SetCooperativeLevel(HWND focus, DWORD flags) override {
        return log("SetCooperativeLevel", {nameOfWindow(focus), hex(flags)});
    }
    HRESULT Acquire() override {
        // The mark below follows the hook's result and not the log's, so the hook can change
        // whether the device counts as acquired.
        const HRESULT result = journal::acquire(device(), log("Acquire", {}));
        if (SUCCEEDED(result)) {
            acquired() = true;
        }
        return result;
    }
    HRESULT Unacquire() override {
        acquired() = false;
        return log("Unacquire", {});
    }
    HRESULT GetDeviceState(DWORD size, void* data) override {
        // readState runs before the hook is entered, so the call is logged, and a queued mouse
        // state may be used up, whatever the hook returns.
        return journal::deviceState(device(), readState(size, data), data, size);
    }

  private:
    journal::Device device() const {
        return keyboard_ ? journal::Device::keyboard : journal::Device::mouse;
    }

    HRESULT readState(DWORD size, void* data) {
        const HRESULT result = log("GetDeviceState", {num(size)});
        if (FAILED(result)) {
            return result;
        }
        // Tested after logging, so a read without Acquire still appears in the record.
        if (!acquired()) {
            return DIERR_NOTACQUIRED;
        }
        Script& s = script();
        if (keyboard_) {
            // The smaller size limits the copy, so neither buffer is overrun; bytes of a larger
            // buffer beyond the keys are left as they were.
            std::memcpy(data, s.keys.data(), std::min<std::size_t>(size, s.keys.size()));
            return DI_OK;
        }
        DIMOUSESTATE state = {};
        // Each read uses up one queued state. Once the queue is empty the mouse reports no motion
        // and no buttons: two queued states give two answers, then zeros.
        if (!s.mouseStates.empty()) {
            state = s.mouseStates.front();
            s.mouseStates.pop_front();
        }
        std::memcpy(data, &state, std::min<std::size_t>(size, sizeof state));
        return DI_OK;
    }

    // Returns a reference into the script, so Acquire and Unacquire can write through it.
    bool& acquired() const {
        return keyboard_ ? script().keyboardAcquired : script().mouseAcquired;
    }

    bool keyboard_;
};

class ScriptedDirectInput final : public Scripted<IDirectInput8A> {
  public:
    explicit ScriptedDirectInput(int number) : Scripted("directInput" + std::to_string(number)) {}

    HRESULT CreateDevice(REFGUID id, IDirectInputDevice8A** inputDevice, IUnknown* outer) override {
        const HRESULT result = log("CreateDevice", {guid(id), outer ? "outer" : "null"});
        // An id other than the two system devices gets a null device and E_INVALIDARG, even when
        // the log reports success.
        const bool known = id == GUID_SysKeyboard || id == GUID_SysMouse;
        *inputDevice =
            SUCCEEDED(result) && known ? new ScriptedInputDevice(id == GUID_SysKeyboard) : nullptr;
        return known ? result : E_INVALIDARG;
    }
};

}  // namespace

// The counter rises only on success, so the objects are named directInput1, directInput2 and so on
// with no gap for a failed call. The cast settles which pointer goes into the untyped out, so the
// caller can read it back as IDirectInput8A.
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID interfaceId, void** out,
                           IUnknown* outer) {
    const HRESULT result = record(
        "DirectInput8Create",
        {nameOfInstance(instance), hex(version), guid(interfaceId), outer ? "outer" : "null"});
    *out =
        SUCCEEDED(result)
            ? static_cast<IDirectInput8A*>(new ScriptedDirectInput(++script().directInputsCreated))
            : nullptr;
    return result;
}
