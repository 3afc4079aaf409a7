// SPDX-License-Identifier: Zlib
// The window system under the shared window functions, over SDL: the program's window is an
// SDL window, and SDL's events feed the message queue (backend.cpp).

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/native/backend.h"
#include "platform/native/first_buffer.h"
#include "platform/native/scan_codes.h"
#include "platform/native/start_up.h"
#include "platform/native/window_icon.h"

// The visual is chosen when the window is made: a double-buffered RGB one, since the device
// draws into framebuffer objects of its own and only blits into the window.
static void chooseWindowVisual() {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
}

static SDL_bool hasFrame(DWORD style) {
    return (style & WS_CAPTION) != 0 ? SDL_TRUE : SDL_FALSE;
}

DWORD NativeBackend::messageTime() {
    return SDL_GetTicks();
}

bool NativeBackend::makeWindow(LPCSTR title, DWORD style, const RECT& rect) {
    chooseWindowVisual();
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
    if (!hasFrame(style)) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    if ((style & WS_THICKFRAME) != 0) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    SDL_Window* sdlWindow = SDL_CreateWindow(title != nullptr ? title : "", rect.left, rect.top,
                                             rect.right - rect.left, rect.bottom - rect.top, flags);
    if (sdlWindow == nullptr) {
        std::fprintf(stderr, "Vantorel: cannot create the window: %s\n", SDL_GetError());
        return false;
    }
    window = NativeWindow();
    window.sdlWindow = sdlWindow;
    keepWithinClientSizeLimit(window);
    if (windowClass.hIcon == LoadIconA(nullptr, IDI_APPLICATION)) {
        setProgramIcon(sdlWindow);
    }
    SDL_StartTextInput();
    return true;
}

void NativeBackend::discardWindow() {
    SDL_DestroyWindow(window.sdlWindow);
    window = NativeWindow();
}

// The SDL window itself lives on, hidden, until the backend stops: the device's GL context
// may still be bound to it until the program releases the device.
void NativeBackend::hideDestroyedWindow() {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_HideWindow(window.sdlWindow);
}

ClientSize NativeBackend::clientSize() {
    ClientSize size;
    if ((SDL_GetWindowFlags(window.sdlWindow) & SDL_WINDOW_MINIMIZED) == 0) {
        SDL_GetWindowSizeInPixels(window.sdlWindow, &size.width, &size.height);
    }
    return size;
}

RECT NativeBackend::windowRect() {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(window.sdlWindow, &x, &y);
    SDL_GetWindowSize(window.sdlWindow, &width, &height);
    return {x, y, x + width, y + height};
}

// In full screen the rectangle is only kept for the return to the window.
ClientSize NativeBackend::placeWindow(const RECT& rect) {
    const ClientSize asked = {rect.right - rect.left, rect.bottom - rect.top};
    if (isFullScreen(window)) {
        return asked;
    }
    SDL_SetWindowPosition(window.sdlWindow, rect.left, rect.top);
    SDL_SetWindowSize(window.sdlWindow, asked.width, asked.height);
    return clientSize();
}

void NativeBackend::applyFrame() {
    SDL_SetWindowBordered(window.sdlWindow, hasFrame(window.style));
    SDL_SetWindowResizable(window.sdlWindow,
                           (window.style & WS_THICKFRAME) != 0 ? SDL_TRUE : SDL_FALSE);
}

void NativeBackend::applyStacking(HWND insertAfter) {
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        SDL_SetWindowAlwaysOnTop(window.sdlWindow,
                                 insertAfter == HWND_TOPMOST ? SDL_TRUE : SDL_FALSE);
    }
}

bool NativeBackend::isShown() {
    return (SDL_GetWindowFlags(window.sdlWindow) & SDL_WINDOW_SHOWN) != 0;
}

void NativeBackend::showWindow(int command) {
    revealWindow();
    if (command == SW_MINIMIZE) {
        SDL_MinimizeWindow(window.sdlWindow);
        return;
    }
    if ((SDL_GetWindowFlags(window.sdlWindow) & SDL_WINDOW_MINIMIZED) != 0) {
        SDL_RestoreWindow(window.sdlWindow);
    }
    SDL_RaiseWindow(window.sdlWindow);
}

void NativeBackend::revealWindow() {
    const bool wasShown = isShown();
    SDL_ShowWindow(window.sdlWindow);
    if (!wasShown) {
        presentFirstBuffer(window);
        endStartUp();
    }
}

bool NativeBackend::isActive() {
    return windowHasFocus(window);
}

// Sleeps in SDL's wait, which blocks on the display connection without using the processor.
bool NativeBackend::waitForEvent() {
    return SDL_WaitEvent(nullptr) == 1;
}

std::optional<DesktopMode> NativeBackend::desktopMode() {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return std::nullopt;
    }
    return DesktopMode{mode.w, mode.h, mode.refresh_rate};
}

// SDL keeps the layout's map from key positions to the keys they type, and names those keys.
int keyLabel(BYTE scanCode, char* buffer, int size) {
    const SDL_Scancode position = sdlScanCode(scanCode);
    if (position == SDL_SCANCODE_UNKNOWN) {
        return 0;
    }
    const std::string_view label = SDL_GetKeyName(SDL_GetKeyFromScancode(position));
    const int length = std::min(static_cast<int>(label.size()), size - 1);
    std::memcpy(buffer, label.data(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}
