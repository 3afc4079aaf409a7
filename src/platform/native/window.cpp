// SPDX-License-Identifier: Zlib
// The window and message services over SDL: one class, one window, and a message queue fed
// by SDL's events.

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/journal/hooks.h"
#include "platform/native/backend.h"
#include "platform/native/first_buffer.h"
#include "platform/native/scan_codes.h"
#include "platform/native/window_icon.h"
#include "platform/window.h"

// The program is its only module; any fixed non-null value can name it.
static const HMODULE PROGRAM_MODULE =
    reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000));

static bool sameName(LPCSTR a, LPCSTR b) {
    return a != nullptr && b != nullptr && SDL_strcasecmp(a, b) == 0;
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->lpszClassName == nullptr) {
        return 0;
    }
    NativeBackend* backend = startNativeBackend();
    if (backend == nullptr || backend->classRegistered) {
        return 0;
    }
    backend->className = windowClass->lpszClassName;
    backend->windowClass = *windowClass;
    backend->windowClass.lpszClassName = backend->className.c_str();
    backend->classRegistered = true;
    return 0xC000;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    NativeBackend* backend = nativeBackend();
    if (backend == nullptr || !backend->classRegistered ||
        !sameName(className, backend->className.c_str())) {
        return FALSE;
    }
    stopNativeBackend();
    return TRUE;
}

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

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, void*) {
    NativeBackend* backend = nativeBackend();
    if (backend == nullptr || !backend->classRegistered || backend->windowCreated ||
        !sameName(className, backend->className.c_str())) {
        return nullptr;
    }
    chooseWindowVisual();
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
    if (!hasFrame(style)) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    if ((style & WS_THICKFRAME) != 0) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    // SDL cannot make an empty window; the program sizes it right after creation anyway.
    width = std::max(width, 1);
    height = std::max(height, 1);
    SDL_Window* sdlWindow =
        SDL_CreateWindow(windowName != nullptr ? windowName : "", x, y, width, height, flags);
    if (sdlWindow == nullptr) {
        std::fprintf(stderr, "Vantorel: cannot create the window: %s\n", SDL_GetError());
        return nullptr;
    }
    NativeWindow& window = backend->window;
    window = NativeWindow();
    window.sdlWindow = sdlWindow;
    keepWithinClientSizeLimit(window);
    window.procedure = backend->windowClass.lpfnWndProc;
    window.style = style & ~WS_VISIBLE;
    window.exStyle = exStyle;
    window.windowedRect = {x, y, x + width, y + height};
    backend->windowCreated = true;
    if (backend->windowClass.hIcon == LoadIconA(nullptr, IDI_APPLICATION)) {
        setProgramIcon(sdlWindow);
    }
    SDL_StartTextInput();

    if (sendMessage(window, WM_CREATE, 0, 0) == -1) {
        SDL_DestroyWindow(sdlWindow);
        window = NativeWindow();
        backend->windowCreated = false;
        return nullptr;
    }
    int clientWidth = 0;
    int clientHeight = 0;
    clientSize(window, clientWidth, clientHeight);
    reportClientSize(window, clientWidth, clientHeight);
    if ((style & WS_VISIBLE) != 0) {
        ShowWindow(windowHandle(window), SW_SHOW);
    }
    return windowHandle(window);
}

int GetSystemMetrics(int index) {
    SDL_DisplayMode mode;
    if (nativeBackend() == nullptr || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return 0;
    }
    switch (index) {
        case SM_CXSCREEN:
            return mode.w;
        case SM_CYSCREEN:
            return mode.h;
        default:
            return 0;
    }
}

// The window manager draws any frame outside the client area, and SDL places and sizes the
// client area itself: the outer rectangle is the client rectangle.
BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) {
    return rect != nullptr ? TRUE : FALSE;
}

// Places the window and tells the window procedure its new client size before returning. In
// full screen the rectangle is kept for the return to the window.
static void placeWindow(NativeWindow& window, int x, int y, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    window.windowedRect = {x, y, x + width, y + height};
    if (isFullScreen(window)) {
        reportClientSize(window, width, height);
        return;
    }
    SDL_SetWindowPosition(window.sdlWindow, x, y);
    SDL_SetWindowSize(window.sdlWindow, width, height);
    int clientWidth = 0;
    int clientHeight = 0;
    clientSize(window, clientWidth, clientHeight);
    reportClientSize(window, clientWidth, clientHeight);
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    NativeWindow* native = nativeWindow(window);
    if (native == nullptr) {
        return FALSE;
    }
    placeWindow(*native, x, y, width, height);
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    NativeWindow* native = nativeWindow(window);
    if (native == nullptr || rect == nullptr) {
        return FALSE;
    }
    int width = 0;
    int height = 0;
    clientSize(*native, width, height);
    *rect = {0, 0, width, height};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    NativeWindow* native = nativeWindow(window);
    if (native == nullptr || rect == nullptr) {
        return FALSE;
    }
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(native->sdlWindow, &x, &y);
    SDL_GetWindowSize(native->sdlWindow, &width, &height);
    *rect = {x, y, x + width, y + height};
    return TRUE;
}

static bool isShown(const NativeWindow& window) {
    return (SDL_GetWindowFlags(window.sdlWindow) & SDL_WINDOW_SHOWN) != 0;
}

// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command) {
    NativeWindow* native = nativeWindow(window);
    if (native == nullptr) {
        return FALSE;
    }
    const bool wasShown = isShown(*native);
    SDL_ShowWindow(native->sdlWindow);
    if (!wasShown) {
        presentFirstBuffer(*native);
    }
    if (command == SW_MINIMIZE) {
        SDL_MinimizeWindow(native->sdlWindow);
    } else {
        if ((SDL_GetWindowFlags(native->sdlWindow) & SDL_WINDOW_MINIMIZED) != 0) {
            SDL_RestoreWindow(native->sdlWindow);
        }
        // Showing activates the window, as the system does for a program's main window.
        SDL_RaiseWindow(native->sdlWindow);
    }
    return wasShown ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    return nativeWindow(window) != nullptr ? TRUE : FALSE;
}

LONG GetWindowLongA(HWND window, int index) {
    NativeWindow* native = nativeWindow(window);
    if (native == nullptr) {
        return 0;
    }
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG>(native->style | (isShown(*native) ? WS_VISIBLE : 0));
        case GWL_EXSTYLE:
            return static_cast<LONG>(native->exStyle);
        default:
            return 0;
    }
}

// The new frame takes effect with SetWindowPos and SWP_FRAMECHANGED, as on the system;
// visibility stays with ShowWindow and SWP_SHOWWINDOW.
LONG SetWindowLongA(HWND window, int index, LONG value) {
    NativeWindow* native = nativeWindow(window);
    if (native == nullptr) {
        return 0;
    }
    const LONG previous = GetWindowLongA(window, index);
    switch (index) {
        case GWL_STYLE:
            native->style = static_cast<DWORD>(value) & ~WS_VISIBLE;
            return previous;
        case GWL_EXSTYLE:
            native->exStyle = static_cast<DWORD>(value);
            return previous;
        default:
            return 0;
    }
}

static void applyFrame(NativeWindow& window) {
    SDL_SetWindowBordered(window.sdlWindow, hasFrame(window.style));
    SDL_SetWindowResizable(window.sdlWindow,
                           (window.style & WS_THICKFRAME) != 0 ? SDL_TRUE : SDL_FALSE);
}

static void applyZOrder(NativeWindow& window, HWND insertAfter) {
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        SDL_SetWindowAlwaysOnTop(window.sdlWindow,
                                 insertAfter == HWND_TOPMOST ? SDL_TRUE : SDL_FALSE);
    }
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    NativeWindow* native = nativeWindow(window);
    if (native == nullptr) {
        return FALSE;
    }
    applyZOrder(*native, insertAfter);
    if ((flags & SWP_FRAMECHANGED) != 0) {
        applyFrame(*native);
    }
    const bool move = (flags & SWP_NOMOVE) == 0;
    const bool size = (flags & SWP_NOSIZE) == 0;
    if (move || size) {
        const RECT& current = native->windowedRect;
        placeWindow(*native, move ? x : current.left, move ? y : current.top,
                    size ? width : current.right - current.left,
                    size ? height : current.bottom - current.top);
    }
    if ((flags & SWP_SHOWWINDOW) != 0 && !isShown(*native)) {
        SDL_ShowWindow(native->sdlWindow);
        presentFirstBuffer(*native);
    }
    return TRUE;
}

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    NativeBackend* backend = nativeBackend();
    if (message == nullptr || backend == nullptr) {
        return FALSE;
    }
    pumpEvents(*backend);
    const BOOL taken = backend->messages.take(message, window, filterMin, filterMax,
                                              (removeFlags & PM_REMOVE) != 0, SDL_GetTicks());
    const HWND programWindow = backend->windowCreated && !backend->window.destroyed
                                   ? windowHandle(backend->window)
                                   : nullptr;
    return journal::peekMessage(message, taken, programWindow, (removeFlags & PM_REMOVE) != 0);
}

// Typed characters already arrive as WM_CHAR from SDL's text input: nothing to translate.
BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (message == nullptr) {
        return 0;
    }
    NativeWindow* window = nativeWindow(message->hwnd);
    return window != nullptr
               ? sendMessage(*window, message->message, message->wParam, message->lParam)
               : 0;
}

// The SDL window itself lives on, hidden, until the backend stops: the device's GL context
// may still be bound to it until the program releases the device.
static void destroyWindow(NativeWindow& window) {
    sendMessage(window, WM_DESTROY, 0, 0);
    window.destroyed = true;
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_HideWindow(window.sdlWindow);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    NativeWindow* native = nativeWindow(window);
    if (native != nullptr && message == WM_CLOSE) {
        destroyWindow(*native);
    }
    return 0;
}

// A null window posts to the thread's queue.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    NativeBackend* backend = nativeBackend();
    if (backend == nullptr || (window != nullptr && nativeWindow(window) == nullptr)) {
        return FALSE;
    }
    postMessage(*backend, window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    NativeBackend* backend = nativeBackend();
    if (backend != nullptr) {
        backend->messages.postQuit(exitCode);
    }
}

// Sleeps in SDL's wait, which blocks on the display connection without using the processor.
BOOL WaitMessage() {
    NativeBackend* backend = nativeBackend();
    if (backend == nullptr) {
        return FALSE;
    }
    if (!backend->messages.empty() || journal::replayingMessages()) {
        return TRUE;
    }
    return SDL_WaitEvent(nullptr) == 1 ? TRUE : FALSE;
}

// The system's own icon and cursor are the only ones there are; their handles are their
// resource numbers. The application icon is the program's own, from its icon theme.
HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    return instance == nullptr && name == IDI_APPLICATION
               ? reinterpret_cast<HICON>(const_cast<char*>(name))
               : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    return instance == nullptr && name == IDC_ARROW
               ? reinterpret_cast<HCURSOR>(const_cast<char*>(name))
               : nullptr;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    return moduleName == nullptr ? PROGRAM_MODULE : nullptr;
}

// SDL keeps the layout's map from key positions to the keys they type, and names those keys.
int GetKeyNameTextA(LONG lParam, LPSTR buffer, int size) {
    const auto scanCode = static_cast<BYTE>(((lParam >> 16) & 0x7F) | ((lParam >> 17) & 0x80));
    const SDL_Scancode position = sdlScanCode(scanCode);
    if (position == SDL_SCANCODE_UNKNOWN || size <= 0) {
        return 0;
    }
    const std::string_view label = SDL_GetKeyName(SDL_GetKeyFromScancode(position));
    const int length = std::min(static_cast<int>(label.size()), size - 1);
    std::memcpy(buffer, label.data(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

HWND GetForegroundWindow() {
    NativeBackend* backend = nativeBackend();
    if (backend == nullptr || !backend->windowCreated || backend->window.destroyed) {
        return journal::foregroundWindow(nullptr, nullptr);
    }
    const HWND window = windowHandle(backend->window);
    return journal::foregroundWindow(windowHasFocus(backend->window) ? window : nullptr, window);
}
