// SPDX-License-Identifier: Zlib
#include "platform/native/desktop_scale.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

// Xlib's names (None, Bool, Status) clash with others: it comes last.
#include <X11/Xlib.h>
#include <X11/Xresource.h>

static constexpr int BASE_DPI = 96;
// A hundred times the base density is no desktop's scale, and would overflow the font's sizes.
static constexpr double MAX_DPI = 100.0 * BASE_DPI;

static bool isDriver(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, name) == 0;
}

// A positive number up to MAX_DPI, maybe with a fraction and blanks after it; anything else
// says nothing.
static std::optional<int> parseDotsPerInch(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    while (end != text && (*end == ' ' || *end == '\t')) {
        ++end;
    }
    if (end == text || *end != '\0' || !(value >= 0.5) || value > MAX_DPI) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(value));
}

// Read as Xft reads it: the resource database the desktop loaded into the server (xrdb), as
// the server has it now.
static std::optional<int> xftDotsPerInch() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return std::nullopt;
    }
    std::optional<int> dpi;
    if (const char* resources = XResourceManagerString(display)) {
        XrmInitialize();
        if (XrmDatabase database = XrmGetStringDatabase(resources)) {
            char* type = nullptr;
            XrmValue value = {};
            if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) != 0 &&
                value.addr != nullptr) {
                dpi = parseDotsPerInch(value.addr);
            }
            XrmDestroyDatabase(database);
        }
    }
    XCloseDisplay(display);
    return dpi;
}

// The monitor's own dots per inch, where the driver knows its size.
static std::optional<int> sdlDotsPerInch(int display) {
    float verticalDpi = 0.0f;
    if (SDL_GetDisplayDPI(display, nullptr, nullptr, &verticalDpi) != 0 || !(verticalDpi > 0.0f)) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(verticalDpi));
}

int desktopDotsPerInch(int display) {
    if (isDriver("x11")) {
        if (const std::optional<int> dpi = xftDotsPerInch()) {
            return *dpi;
        }
    }
    // SDL draws the window at the output's base density and the compositor scales it up; the
    // monitor's dots per inch would scale the text a second time.
    if (isDriver("wayland")) {
        return BASE_DPI;
    }
    return sdlDotsPerInch(display).value_or(BASE_DPI);
}
