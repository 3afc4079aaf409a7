// SPDX-License-Identifier: Zlib
#include "input/input_device.h"

#include "platform/window.h"

// Enough for a lost device to be acquired again and read; a device that fails more often
// than this in one frame is given up on until the next frame.
static constexpr int MAX_READS_PER_UPDATE = 4;

// The program's window must already be in front, because the cooperative level is tied to
// whichever window is in the foreground at this moment.
bool createInputDevice(IDirectInput8A*& directInput, IDirectInputDevice8A*& inputDevice,
                       REFGUID deviceId, const DIDATAFORMAT* format, DWORD cooperativeFlags) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND window = GetForegroundWindow();
    if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                  reinterpret_cast<void**>(&directInput), nullptr))) {
        return false;
    }
    if (FAILED(directInput->CreateDevice(deviceId, &inputDevice, nullptr))) {
        return false;
    }
    // DirectInput refuses to acquire a device that has no data format, so this comes before
    // Acquire.
    if (FAILED(inputDevice->SetDataFormat(format))) {
        return false;
    }
    if (FAILED(inputDevice->SetCooperativeLevel(window, cooperativeFlags))) {
        return false;
    }
    return SUCCEEDED(inputDevice->Acquire());
}

void releaseInputDevice(IDirectInput8A*& directInput, IDirectInputDevice8A*& inputDevice) {
    if (inputDevice) {
        inputDevice->Unacquire();
        inputDevice->Release();
        inputDevice = nullptr;
    }
    if (directInput) {
        directInput->Release();
        directInput = nullptr;
    }
}

// Only these two results are cured by acquiring; after other failures the read is simply repeated.
static bool mustAcquireAgain(HRESULT result) {
    return result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED;
}

bool readDeviceState(IDirectInputDevice8A* inputDevice, DWORD size, void* data) {
    HRESULT result = inputDevice->GetDeviceState(size, data);
    // reads counts the reads already made. The first is made above the loop, so with a limit of 4
    // at most three more follow, and the fourth failure returns false without another Acquire.
    for (int reads = 1; FAILED(result); ++reads) {
        if (reads == MAX_READS_PER_UPDATE) {
            return false;
        }
        if (mustAcquireAgain(result) && FAILED(inputDevice->Acquire())) {
            return false;
        }
        result = inputDevice->GetDeviceState(size, data);
    }
    return true;
}
