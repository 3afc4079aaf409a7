// SPDX-License-Identifier: Zlib
#pragma once

// The steps the keyboard and the mouse share: creating a system device, reading its state
// once per frame and giving the device back.

#include "platform/directinput.h"

// Creates the DirectInput object and the device, sets its data format and cooperative level
// for the foreground window, and acquires it. Stops at the first failure and returns false,
// leaving what was obtained in directInput and inputDevice for releaseInputDevice.
bool createInputDevice(IDirectInput8A*& directInput, IDirectInputDevice8A*& inputDevice,
                       REFGUID deviceId, const DIDATAFORMAT* format, DWORD cooperativeFlags);

// Unacquires and releases the device, then releases the DirectInput object; empty holders
// are skipped, and both end empty.
void releaseInputDevice(IDirectInput8A*& directInput, IDirectInputDevice8A*& inputDevice);

// Reads size bytes of state into data, acquiring the device again when it was lost. Returns
// false when the device cannot be acquired or keeps failing: data then holds no new state.
bool readDeviceState(IDirectInputDevice8A* inputDevice, DWORD size, void* data);
