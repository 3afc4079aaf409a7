// SPDX-License-Identifier: Zlib
#pragma once

// The keyboard's keys as every backend names them: the USB usage (which SDL's scan codes are),
// the browser's key code name, and the DirectInput scan code the program reads.

#include <span>
#include <string_view>

#include "platform/types.h"

struct KeyName {
    int usbUsage;
    const char* browserCode;  // null where browsers report the key under another entry's name
    BYTE scanCode;
};

std::span<const KeyName> keyTable();

// The scan code of a browser key code name, 0 for one the table does not hold.
BYTE scanCodeOfBrowserCode(std::string_view code);
// The browser's key code name of a scan code, null for a code no key has in browsers.
const char* browserCodeOfScanCode(BYTE scanCode);
