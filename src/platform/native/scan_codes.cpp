// SPDX-License-Identifier: Zlib
#include "platform/native/scan_codes.h"

#include <cstring>

#include "platform/common/key_table.h"

// SDL's scan codes are the keys' USB usages, which the shared table is keyed by.
static_assert(SDL_SCANCODE_W == 0x1A && SDL_SCANCODE_KP_ENTER == 0x58 && SDL_SCANCODE_RGUI == 0xE7);

// Clearing first makes any code without a table entry read as up; the loop then sets only the keys
// that are down.
void fillKeySnapshot(const Uint8* sdlState, int sdlKeyCount, BYTE* snapshot) {
    std::memset(snapshot, 0, 256);
    for (const KeyName& key : keyTable()) {
        // SDL's array has sdlKeyCount entries, so a usage at or beyond that count is skipped
        // rather than read past the end.
        if (key.usbUsage < sdlKeyCount && sdlState[key.usbUsage] != 0) {
            snapshot[key.scanCode] = 0x80;
        }
    }
}

BYTE directInputScanCode(SDL_Scancode position) {
    for (const KeyName& key : keyTable()) {
        if (key.usbUsage == position) {
            return key.scanCode;
        }
    }
    return 0;
}

// Searches the same table as directInputScanCode in the other direction; if several entries shared
// a scan code, the first would win.
SDL_Scancode sdlScanCode(BYTE directInput) {
    for (const KeyName& key : keyTable()) {
        if (key.scanCode == directInput) {
            return static_cast<SDL_Scancode>(key.usbUsage);
        }
    }
    return SDL_SCANCODE_UNKNOWN;
}
