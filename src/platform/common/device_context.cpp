// SPDX-License-Identifier: Zlib
// The screen's and the window's device contexts over a backend's window system
// (window_system.h), which the program asks for their dots per inch only.

#include "platform/common/window_system.h"
#include "platform/kernel.h"

static HDC screenContext(WindowSystem& system) {
    return reinterpret_cast<HDC>(&system);
}

static HDC windowContext(WindowSystem& system) {
    return reinterpret_cast<HDC>(&system.programWindow());
}

// The screen's context is the window system itself, a window's context its window.
HDC GetDC(HWND window) {
    WindowSystem* system = windowSystem();
    if (system == nullptr) {
        return nullptr;
    }
    if (window == nullptr) {
        return screenContext(*system);
    }
    return liveWindow(window) != nullptr ? windowContext(*system) : nullptr;
}

static bool isContext(HDC context) {
    WindowSystem* system = windowSystem();
    return system != nullptr && context != nullptr &&
           (context == screenContext(*system) || context == windowContext(*system));
}

int GetDeviceCaps(HDC context, int index) {
    if (!isContext(context) || index != LOGPIXELSY) {
        return 0;
    }
    WindowSystem& system = *windowSystem();
    return system.dotsPerInch(context == windowContext(system));
}

int ReleaseDC(HWND, HDC context) {
    return isContext(context) ? 1 : 0;
}
