// SPDX-License-Identifier: Zlib
// The page reads no game controller: every slot is empty. A replay still hands out the
// controller its journal holds.

#include "platform/xinput.h"
#include "platform/journal/hooks.h"

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state) {
    return journal::gamepadState(userIndex, ERROR_DEVICE_NOT_CONNECTED, state);
}
