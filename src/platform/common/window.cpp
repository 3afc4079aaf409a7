// SPDX-License-Identifier: Zlib
// The window and message services over a backend's window system (window_system.h): one
// class, one window, and a message queue fed by the window system's events.

#include <strings.h>

#include <algorithm>
#include <cstdint>

#include "platform/common/window_system.h"
#include "platform/journal/hooks.h"
#include "platform/window.h"

// The program is its only module; any fixed non-null value can name it.
static const HMODULE PROGRAM_MODULE =
    reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000));

// Window class names compare without regard to case, and a null name matches nothing.
static bool sameName(LPCSTR a, LPCSTR b) {
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

// Packs the size as WM_SIZE carries it, width in the low 16 bits and height in the high ones: 800
// by 600 gives 0x02580320. The masks keep one value from spilling into the other.
static LPARAM sizeParameter(ClientSize size) {
    return static_cast<LPARAM>((static_cast<DWORD>(size.height & 0xFFFF) << 16) |
                               static_cast<DWORD>(size.width & 0xFFFF));
}

// The gate for handles coming from the program: it returns the window only while it is created and
// not destroyed. A null handle never matches, because the real handle is the window object's
// address.
ProgramWindow* liveWindow(HWND handle) {
    WindowSystem* system = windowSystem();
    if (system == nullptr || !system->windowCreated || system->programWindow().destroyed ||
        handle != windowHandle(system->programWindow())) {
        return nullptr;
    }
    return &system->programWindow();
}

HWND windowHandle(ProgramWindow& window) {
    return reinterpret_cast<HWND>(&window);
}

// Stamps the message with the window system's clock and then tells the window system that
// something was queued.
void postMessage(WindowSystem& system, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    system.messages.post(window, message, wParam, lParam, system.messageTime());
    system.messagePosted();
}

// Calls the window procedure directly, past the queue, so the procedure has finished when this
// returns.
LRESULT sendMessage(ProgramWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    return window.procedure(windowHandle(window), message, wParam, lParam);
}

static bool noteClientSize(ProgramWindow& window, ClientSize size) {
    if (size.width == window.reportedWidth && size.height == window.reportedHeight) {
        return false;
    }
    // Stored before the caller sends or posts WM_SIZE, so a window procedure that sets the same
    // size again from its handler gets no second message and cannot recurse without end.
    window.reportedWidth = size.width;
    window.reportedHeight = size.height;
    return true;
}

void reportClientSize(ProgramWindow& window, ClientSize size) {
    if (noteClientSize(window, size)) {
        sendMessage(window, WM_SIZE, 0, sizeParameter(size));
    }
}

// The size counts as reported once it is queued, so a direct report of the same size stays silent
// even while this message still waits.
void postClientSize(WindowSystem& system, ProgramWindow& window, ClientSize size) {
    if (noteClientSize(window, size)) {
        postMessage(system, windowHandle(window), WM_SIZE, 0, sizeParameter(size));
    }
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->lpszClassName == nullptr) {
        return 0;
    }
    // Registering the class is what starts the window system, and UnregisterClassA stops it.
    WindowSystem* system = startWindowSystem();
    if (system == nullptr || system->classRegistered) {
        return 0;
    }
    system->className = windowClass->lpszClassName;
    system->windowClass = *windowClass;
    // Copying the structure copied only the caller's pointer to the name, so it is pointed at the
    // string kept here, which outlives the caller's buffer.
    system->windowClass.lpszClassName = system->className.c_str();
    system->classRegistered = true;
    // A nonzero value tells the program that registration worked; one fixed value is enough for
    // the only class.
    return 0xC000;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    WindowSystem* system = windowSystem();
    if (system == nullptr || !system->classRegistered ||
        !sameName(className, system->className.c_str())) {
        return FALSE;
    }
    stopWindowSystem();
    return TRUE;
}

// A window system cannot make an empty window; the program sizes it right after creation.
static RECT outerRect(int x, int y, int width, int height) {
    // A request for 0 by 0 at (10, 20) becomes {10, 20, 11, 21}.
    return {x, y, x + std::max(width, 1), y + std::max(height, 1)};
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, void*) {
    WindowSystem* system = windowSystem();
    if (system == nullptr || !system->classRegistered || system->windowCreated ||
        !sameName(className, system->className.c_str())) {
        return nullptr;
    }
    const RECT rect = outerRect(x, y, width, height);
    if (!system->makeWindow(windowName, style, rect)) {
        return nullptr;
    }
    ProgramWindow& window = system->programWindow();
    window.procedure = system->windowClass.lpfnWndProc;
    // Visibility is not stored, since GetWindowLongA asks the window system for it; a stored bit
    // could go stale.
    window.style = style & ~WS_VISIBLE;
    window.exStyle = exStyle;
    window.rect = rect;
    // Set before WM_CREATE, so that the window procedure can already use the handle: liveWindow
    // refuses it until then.
    system->windowCreated = true;
    // The window procedure can refuse creation with -1. The window is then discarded and the flag
    // cleared, so a later call may try again.
    if (sendMessage(window, WM_CREATE, 0, 0) == -1) {
        system->discardWindow();
        system->windowCreated = false;
        return nullptr;
    }
    // The first WM_SIZE comes after WM_CREATE and before the window is shown, with the size the
    // window system really gave.
    reportClientSize(window, system->clientSize());
    if ((style & WS_VISIBLE) != 0) {
        ShowWindow(windowHandle(window), SW_SHOW);
    }
    return windowHandle(window);
}

int GetSystemMetrics(int index) {
    WindowSystem* system = windowSystem();
    const std::optional<DesktopMode> mode =
        system != nullptr ? system->desktopMode() : std::nullopt;
    if (!mode) {
        return 0;
    }
    switch (index) {
        case SM_CXSCREEN:
            return mode->width;
        case SM_CYSCREEN:
            return mode->height;
        default:
            return 0;
    }
}

// The window manager (or the page) draws any frame outside the client area, and the window
// system places and sizes the client area itself: the outer rectangle is the client rectangle.
BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) {
    // The rectangle stays as it came.
    return rect != nullptr ? TRUE : FALSE;
}

// Places the window and tells the window procedure its new client size before returning.
static void placeWindow(ProgramWindow& window, int x, int y, int width, int height) {
    window.rect = outerRect(x, y, width, height);
    // The size reported is the one the window system returns, which may differ from the one asked
    // for.
    reportClientSize(window, windowSystem()->placeWindow(window.rect));
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    ProgramWindow* live = liveWindow(window);
    if (live == nullptr) {
        return FALSE;
    }
    placeWindow(*live, x, y, width, height);
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (liveWindow(window) == nullptr || rect == nullptr) {
        return FALSE;
    }
    const ClientSize size = windowSystem()->clientSize();
    *rect = {0, 0, size.width, size.height};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    if (liveWindow(window) == nullptr || rect == nullptr) {
        return FALSE;
    }
    *rect = windowSystem()->windowRect();
    return TRUE;
}

// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command) {
    if (liveWindow(window) == nullptr) {
        return FALSE;
    }
    WindowSystem& system = *windowSystem();
    // Read before the command runs, because the command may change it.
    const bool wasShown = system.isShown();
    system.showWindow(command);
    return wasShown ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    return liveWindow(window) != nullptr ? TRUE : FALSE;
}

LONG GetWindowLongA(HWND window, int index) {
    ProgramWindow* live = liveWindow(window);
    if (live == nullptr) {
        return 0;
    }
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG>(live->style | (windowSystem()->isShown() ? WS_VISIBLE : 0));
        case GWL_EXSTYLE:
            return static_cast<LONG>(live->exStyle);
        default:
            return 0;
    }
}

// The new frame takes effect with SetWindowPos and SWP_FRAMECHANGED, as on the system;
// visibility stays with ShowWindow and SWP_SHOWWINDOW.
LONG SetWindowLongA(HWND window, int index, LONG value) {
    ProgramWindow* live = liveWindow(window);
    if (live == nullptr) {
        return 0;
    }
    // Read through GetWindowLongA, so the old style includes the present WS_VISIBLE bit. A program
    // may change that value and write it back: the bit is dropped again when storing.
    const LONG previous = GetWindowLongA(window, index);
    switch (index) {
        case GWL_STYLE:
            live->style = static_cast<DWORD>(value) & ~WS_VISIBLE;
            return previous;
        case GWL_EXSTYLE:
            live->exStyle = static_cast<DWORD>(value);
            return previous;
        default:
            return 0;
    }
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    ProgramWindow* live = liveWindow(window);
    if (live == nullptr) {
        return FALSE;
    }
    WindowSystem& system = *windowSystem();
    system.applyStacking(insertAfter);
    if ((flags & SWP_FRAMECHANGED) != 0) {
        system.applyFrame();
    }
    const bool move = (flags & SWP_NOMOVE) == 0;
    const bool size = (flags & SWP_NOSIZE) == 0;
    if (move || size) {
        // A part the flags hold back is taken from the last rectangle. With {10, 20, 650, 500},
        // SWP_NOMOVE and a size of 800 by 600, the window is placed at (10, 20) and its rectangle
        // becomes {10, 20, 810, 620}.
        const RECT current = live->rect;
        placeWindow(*live, move ? x : current.left, move ? y : current.top,
                    size ? width : current.right - current.left,
                    size ? height : current.bottom - current.top);
    }
    // Comes after placement, so a hidden window appears with its new frame, place and size. One
    // already shown is not revealed again.
    if ((flags & SWP_SHOWWINDOW) != 0 && !system.isShown()) {
        system.revealWindow();
    }
    return TRUE;
}

static BOOL takeMessage(WindowSystem& system, MSG* message, HWND window, UINT filterMin,
                        UINT filterMax, bool remove) {
    return system.messages.take(message, window, filterMin, filterMax, remove,
                                system.messageTime());
}

// WM_QUIT comes only once every other message has been taken.
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    WindowSystem* system = windowSystem();
    if (message == nullptr || system == nullptr) {
        return FALSE;
    }
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    // Brings waiting events into the queue first, so that this call can already return them.
    system->pumpEvents();
    BOOL taken = takeMessage(*system, message, window, filterMin, filterMax, remove);
    if (!taken && system->yieldForEvents()) {
        // Fetched again and tested for null, because the window system may have stopped during the
        // yield and the old pointer would then dangle.
        system = windowSystem();
        taken = system != nullptr &&
                takeMessage(*system, message, window, filterMin, filterMax, remove);
    }
    const bool live =
        system != nullptr && system->windowCreated && !system->programWindow().destroyed;
    return journal::peekMessage(message, taken,
                                live ? windowHandle(system->programWindow()) : nullptr, remove);
}

// Typed characters already arrive as WM_CHAR from the window system's text events: nothing to
// translate.
BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (message == nullptr) {
        return 0;
    }
    ProgramWindow* window = liveWindow(message->hwnd);
    // Messages without a window, and those still queued for a destroyed one, are dropped with
    // result 0.
    return window != nullptr
               ? sendMessage(*window, message->message, message->wParam, message->lParam)
               : 0;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    ProgramWindow* live = liveWindow(window);
    if (live != nullptr && message == WM_CLOSE) {
        // WM_DESTROY goes out while the window is still live, so its handler can use the handle.
        // Only then does the mark make liveWindow refuse it.
        sendMessage(*live, WM_DESTROY, 0, 0);
        live->destroyed = true;
        windowSystem()->hideDestroyedWindow();
    }
    return 0;
}

// A null window posts to the thread's queue.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowSystem* system = windowSystem();
    // A null window is allowed, but a handle that is no longer live is refused, so nothing is
    // queued for a destroyed window.
    if (system == nullptr || (window != nullptr && liveWindow(window) == nullptr)) {
        return FALSE;
    }
    postMessage(*system, window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    WindowSystem* system = windowSystem();
    if (system != nullptr) {
        system->messages.postQuit(exitCode);
    }
}

BOOL WaitMessage() {
    WindowSystem* system = windowSystem();
    if (system == nullptr) {
        return FALSE;
    }
    // Returns at once when a message is already queued, which no new event might announce. During
    // a replay it does not block on live events either.
    if (!system->messages.empty() || journal::replayingMessages()) {
        return TRUE;
    }
    return system->waitForEvent() ? TRUE : FALSE;
}

// The system's own icon and cursor are the only ones there are; their handles are their
// resource numbers. The application icon is the program's own.
HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    // The name is compared as a pointer, not as text, because IDI_APPLICATION is a resource number
    // in pointer form and must not be read as a string.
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
    // Only the program itself, asked for with null, has a handle; a named module is reported as
    // not loaded.
    return moduleName == nullptr ? PROGRAM_MODULE : nullptr;
}

// lParam as WM_KEYDOWN has it: the scan code in bits 16 to 23, the extended flag in bit 24.
int GetKeyNameTextA(LONG lParam, LPSTR buffer, int size) {
    // Shifting by 17 moves the extended flag from bit 24 to bit 7. For the right Ctrl key,
    // 0x011D0000 gives 0x1D and 0x80, together 0x9D, which is DIK_RCONTROL.
    const auto scanCode = static_cast<BYTE>(((lParam >> 16) & 0x7F) | ((lParam >> 17) & 0x80));
    return buffer != nullptr && size > 0 ? keyLabel(scanCode, buffer, size) : 0;
}

HWND GetForegroundWindow() {
    WindowSystem* system = windowSystem();
    if (system == nullptr || !system->windowCreated || system->programWindow().destroyed) {
        return journal::foregroundWindow(nullptr, nullptr);
    }
    const HWND window = windowHandle(system->programWindow());
    // The journal gets both the live answer and the window's handle. An inactive window gives a
    // null live answer, yet its handle is still passed along.
    return journal::foregroundWindow(system->isActive() ? window : nullptr, window);
}
