// SPDX-License-Identifier: Zlib
// Game controllers read from the script's slots.

#include <cstring>

#include "platform/journal/hooks.h"
#include "platform/scripted/record.h"
#include "platform/xinput.h"

using namespace scripted;

// Reads a controller from its slot in the Script and returns what the journal makes of the
// outcome. An empty slot or an index out of range counts as not connected.
DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state) {
    record("XInputGetState", {num(userIndex)});
    Script& s = script();
    DWORD live = ERROR_DEVICE_NOT_CONNECTED;
    if (userIndex < XUSER_MAX_COUNT && s.gamepads[userIndex]) {
        const XINPUT_GAMEPAD& now = *s.gamepads[userIndex];
        Script::GamepadRead& last = s.gamepadReads[userIndex];
        // The remembered state starts zeroed, so a first read of an all-zero gamepad keeps packet
        // 0.
        if (std::memcmp(&now, &last.gamepad, sizeof now) != 0) {
            last.gamepad = now;
            ++last.packet;
        }
        *state = {last.packet, now};
        live = ERROR_SUCCESS;
    }
    return journal::gamepadState(userIndex, live, state);
}
