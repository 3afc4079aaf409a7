// SPDX-License-Identifier: Zlib
#pragma once

// SDL's keys by the keyboard's DirectInput scan codes. Native-internal.

#include <SDL.h>

#include "platform/types.h"

// Writes the 256-byte snapshot: 0x80 at the scan code of every key down in SDL's state.
void fillKeySnapshot(const Uint8* sdlState, int sdlKeyCount, BYTE* snapshot);
// SDL's key position for a scan code; SDL_SCANCODE_UNKNOWN for a code no key has.
SDL_Scancode sdlScanCode(BYTE directInput);
// The scan code of SDL's key position; 0 for a key the program cannot read.
BYTE directInputScanCode(SDL_Scancode position);
