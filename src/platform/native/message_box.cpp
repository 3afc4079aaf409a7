// Message boxes: SDL's when there is a display to show one on, and always the box's text on
// stderr, so a terminal, a log or a test sees it too.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/native/backend.h"
#include "platform/window.h"

// Without a display SDL's box fails at once anyway; asking only when one is named keeps a
// headless process from ever waiting on one.
static bool displayNamed() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

static Uint32 boxFlags(UINT type) {
    return (type & MB_ICONERROR) != 0 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
}

static SDL_Window* ownerWindow(HWND owner) {
    NativeWindow* window = nativeWindow(owner);
    return window != nullptr ? window->sdlWindow : nullptr;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const char* shownText = text != nullptr ? text : "";
    const char* shownCaption = caption != nullptr ? caption : "Error";
    const bool printed = std::fprintf(stderr, "%s\n", shownText) > 0;
    std::fflush(stderr);
    const bool boxed =
        displayNamed() &&
        SDL_ShowSimpleMessageBox(boxFlags(type), shownCaption, shownText, ownerWindow(owner)) == 0;
    return printed || boxed ? IDOK : 0;
}
