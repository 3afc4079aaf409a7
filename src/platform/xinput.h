// SPDX-License-Identifier: Zlib
#pragma once

// Game controllers in the shape of the standard layout: two sticks, two triggers, a
// direction pad and fourteen buttons, read by polling, one user slot at a time. A controller
// plugged in takes the first free slot; one pulled out frees its slot, and its reads report
// that no controller is there. Nothing is created or acquired: every read stands alone.

#include "platform/types.h"

// The slots a read may name, 0 to XUSER_MAX_COUNT - 1.
inline constexpr DWORD XUSER_MAX_COUNT = 4;

// Results of XInputGetState.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

// Bits of XINPUT_GAMEPAD::wButtons; a set bit is a button held down.
inline constexpr WORD XINPUT_GAMEPAD_DPAD_UP = 0x0001;
inline constexpr WORD XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
inline constexpr WORD XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
inline constexpr WORD XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
inline constexpr WORD XINPUT_GAMEPAD_START = 0x0010;
inline constexpr WORD XINPUT_GAMEPAD_BACK = 0x0020;
inline constexpr WORD XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
inline constexpr WORD XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
inline constexpr WORD XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
inline constexpr WORD XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
inline constexpr WORD XINPUT_GAMEPAD_A = 0x1000;
inline constexpr WORD XINPUT_GAMEPAD_B = 0x2000;
inline constexpr WORD XINPUT_GAMEPAD_X = 0x4000;
inline constexpr WORD XINPUT_GAMEPAD_Y = 0x8000;

// How far a stick at rest may lie from its centre, and a trigger from released.
inline constexpr SHORT XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE = 7849;
inline constexpr SHORT XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE = 8689;
inline constexpr BYTE XINPUT_GAMEPAD_TRIGGER_THRESHOLD = 30;

struct XINPUT_GAMEPAD {
    WORD wButtons;
    BYTE bLeftTrigger;  // 0 released to 255 fully pressed
    BYTE bRightTrigger;
    SHORT sThumbLX;  // -32768 to 32767: positive to the right
    SHORT sThumbLY;  // positive up, away from the user
    SHORT sThumbRX;
    SHORT sThumbRY;
};
static_assert(sizeof(XINPUT_GAMEPAD) == 12);

struct XINPUT_STATE {
    // Changes whenever the state changes: two reads with the same number read the same state.
    DWORD dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};

// The controller in the slot as it is now. ERROR_DEVICE_NOT_CONNECTED for an empty slot or an
// index of XUSER_MAX_COUNT or more, with state untouched; ERROR_SUCCESS with state filled.
DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state);
