// SPDX-License-Identifier: Zlib
#pragma once

// What the backends share of XInputGetState: a slot's last state, whose packet number changes
// whenever a read finds the controller changed.

#include "platform/xinput.h"

// Takes pad, read now, into last: a pad unlike last's moves the packet number on.
void takeGamepadRead(XINPUT_STATE& last, const XINPUT_GAMEPAD& pad);
