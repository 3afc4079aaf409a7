// SPDX-License-Identifier: Zlib
#include "platform/common/gamepad_state.h"

// Compares buttons, triggers and sticks exactly, with no dead zone: a stick one unit off is stored
// and advances the packet number, while an identical read leaves last untouched.
static bool sameGamepad(const XINPUT_GAMEPAD& a, const XINPUT_GAMEPAD& b) {
    return a.wButtons == b.wButtons && a.bLeftTrigger == b.bLeftTrigger &&
           a.bRightTrigger == b.bRightTrigger && a.sThumbLX == b.sThumbLX &&
           a.sThumbLY == b.sThumbLY && a.sThumbRX == b.sThumbRX && a.sThumbRY == b.sThumbRY;
}

void takeGamepadRead(XINPUT_STATE& last, const XINPUT_GAMEPAD& pad) {
    if (!sameGamepad(pad, last.Gamepad)) {
        last.Gamepad = pad;
        ++last.dwPacketNumber;
    }
}
