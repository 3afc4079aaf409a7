// SPDX-License-Identifier: Zlib
#include "platform/native/desktop_scale.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

// Xlib's names (None, Bool, Status) clash with others: it comes last.
#include <X11/Xatom.h>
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

// SDL's own connection to the X server, where there is a window to find it by.
static Display* sdlDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    return info.info.x11.display;
}

// The root window's RESOURCE_MANAGER property, which xrdb writes and Xlib reads at connection.
static std::optional<std::string> resourcesOf(Display* display) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER,
                                         0, LONG_MAX / 4, False, XA_STRING, &type, &format, &count,
                                         &left, &data) == Success;
    std::optional<std::string> resources;
    if (read && data != nullptr && type == XA_STRING && format == 8) {
        resources.emplace(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return resources;
}

// The resources as the server has them now: asked on SDL's connection where there is one (a
// round trip), else on a connection of our own (the server's whole connection set-up, which
// costs milliseconds at start-up).
static std::optional<std::string> serverResources(SDL_Window* window) {
    if (Display* display = sdlDisplay(window)) {
        return resourcesOf(display);
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> resources = resourcesOf(display);
    XCloseDisplay(display);
    return resources;
}

// Read as Xft reads it: the resource database the desktop loaded into the server (xrdb), as
// the server has it now.
static std::optional<int> xftDotsPerInch(SDL_Window* window) {
    const std::optional<std::string> resources = serverResources(window);
    std::optional<int> dpi;
    if (resources) {
        XrmInitialize();
        if (XrmDatabase database = XrmGetStringDatabase(resources->c_str())) {
            char* type = nullptr;
            XrmValue value = {};
            if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) != 0 &&
                value.addr != nullptr) {
                dpi = parseDotsPerInch(value.addr);
            }
            XrmDestroyDatabase(database);
        }
    }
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

int desktopDotsPerInch(int display, SDL_Window* window) {
    if (isDriver("x11")) {
        if (const std::optional<int> dpi = xftDotsPerInch(window)) {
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
