// SPDX-License-Identifier: Zlib
// The window and its messages, as the system would keep them, in the script.

#include <algorithm>
#include <cstring>

#include "platform/journal/hooks.h"
#include "platform/scripted/record.h"
#include "platform/window.h"

using namespace scripted;

namespace {

// Keeps one window in the Script: creation, moves and style changes update its rectangles and
// flags, and the query calls read them back. Messages reach the registered window procedure in two
// ways, through the queue that PeekMessageA reads and DispatchMessageA delivers, or directly from
// creation, resizing and closing. Direct sends run the procedure before the call returns, so it
// can re-enter these functions, and state is therefore stored before sending. A class has to be
// registered before CreateWindowExA succeeds. Peeked messages and the foreground window pass
// through journal hooks on their way to the caller.
std::string resource(LPCSTR name) {
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    // A value below 0x10000 is an integer resource id in a pointer's type, not an address, so it
    // is printed as a number and never read as text.
    return value < 0x10000 ? num(static_cast<long long>(value)) : str(name);
}

std::string messageName(UINT id) {
    switch (id) {
        case WM_CREATE:
            return "WM_CREATE";
        case WM_DESTROY:
            return "WM_DESTROY";
        case WM_SIZE:
            return "WM_SIZE";
        case WM_ACTIVATE:
            return "WM_ACTIVATE";
        case WM_CLOSE:
            return "WM_CLOSE";
        case WM_QUIT:
            return "WM_QUIT";
        case WM_CHAR:
            return "WM_CHAR";
        case WM_EXITSIZEMOVE:
            return "WM_EXITSIZEMOVE";
        case WM_DPICHANGED:
            return "WM_DPICHANGED";
        default:
            return hex(id);
    }
}

bool isFramed(DWORD style) {
    return (style & WS_POPUP) == 0;
}

RECT clientOf(const RECT& outer, DWORD style) {
    const RECT& f = script().frame;
    // With the default frame of 3, 26, 3, 3, a framed outer size of 806 x 629 leaves 800 x 600. A
    // popup window keeps its full outer size.
    const int width = outer.right - outer.left - (isFramed(style) ? f.left + f.right : 0);
    const int height = outer.bottom - outer.top - (isFramed(style) ? f.top + f.bottom : 0);
    // An outer rectangle smaller than its frame gives an empty client area instead of negative
    // sizes.
    return {0, 0, std::max(width, 0), std::max(height, 0)};
}

LRESULT sendToWindow(UINT id, WPARAM wParam, LPARAM lParam) {
    Script& s = script();
    // Without a live window, a registered class and a procedure the message is dropped with result
    // 0, so callers need no check of their own.
    if (!s.windowExists || !s.classRegistered || s.registeredClass.lpfnWndProc == nullptr) {
        return 0;
    }
    return s.registeredClass.lpfnWndProc(theWindow, id, wParam, lParam);
}

// Places the window and tells it its new client size, as the system does while it moves.
void placeWindow(const RECT& outer) {
    Script& s = script();
    // Both rectangles are stored before WM_SIZE goes out, so a procedure that asks for the client
    // or window rectangle while handling it sees the new values.
    s.windowRect = outer;
    const RECT client = clientOf(outer, s.style);
    // Client rectangles start at (0, 0), so right and bottom are the whole size. A pure move
    // changes neither and sends no message.
    const bool resized = client.right != s.clientRect.right || client.bottom != s.clientRect.bottom;
    s.clientRect = client;
    if (resized) {
        // Width goes in the low word and height in the high word: 800 x 600 is sent as 0x02580320.
        sendToWindow(WM_SIZE, 0, static_cast<LPARAM>((client.bottom << 16) | client.right));
    }
}

}  // namespace

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (FAILED(record("RegisterClassExA", {str(windowClass->lpszClassName)}))) {
        return 0;
    }
    // This copies the structure but not the strings it points to. Messages are later delivered
    // through the procedure in this copy.
    script().registeredClass = *windowClass;
    script().classRegistered = true;
    return 1;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    if (FAILED(record("UnregisterClassA", {str(className), nameOfInstance(instance)}))) {
        return FALSE;
    }
    // From here on sendToWindow drops messages, even if the window still exists.
    script().classRegistered = false;
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param) {
    const HRESULT result =
        record("CreateWindowExA",
               {hex(exStyle), str(className), str(windowName), hex(style), num(x), num(y),
                num(width), num(height), nameOfWindow(parent), menu ? "menu" : "null",
                nameOfInstance(instance), param ? "param" : "null"});
    Script& s = script();
    // The class name is logged but not compared; any registered class will do.
    if (FAILED(result) || !s.classRegistered) {
        return nullptr;
    }
    // The window must be marked as existing before WM_CREATE, or sendToWindow would drop that
    // message. The message carries a zero lParam, so the procedure gets no creation record to
    // read, and no WM_SIZE follows for the initial size.
    s.windowExists = true;
    s.windowVisible = (style & WS_VISIBLE) != 0;
    s.style = style;
    s.exStyle = exStyle;
    s.windowRect = {x, y, x + width, y + height};
    s.clientRect = clientOf(s.windowRect, style);
    sendToWindow(WM_CREATE, 0, 0);
    return theWindow;
}

int GetSystemMetrics(int index) {
    record("GetSystemMetrics", {num(index)});
    switch (index) {
        case SM_CXSCREEN:
            return script().screenWidth;
        case SM_CYSCREEN:
            return script().screenHeight;
        default:
            return 0;
    }
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (FAILED(
            record("AdjustWindowRectEx", {rectText(*rect), hex(style), num(menu), hex(exStyle)}))) {
        return FALSE;
    }
    // This is the inverse of clientOf: with the default frame, (0, 0, 800, 600) becomes (-3, -26,
    // 803, 603), which is 806 x 629 outside.
    if (isFramed(style)) {
        const RECT& f = script().frame;
        *rect = {rect->left - f.left, rect->top - f.top, rect->right + f.right,
                 rect->bottom + f.bottom};
    }
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    if (FAILED(record("MoveWindow", {nameOfWindow(window), num(x), num(y), num(width), num(height),
                                     num(repaint)}))) {
        return FALSE;
    }
    placeWindow({x, y, x + width, y + height});
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (FAILED(record("GetClientRect", {nameOfWindow(window)}))) {
        return FALSE;
    }
    *rect = script().clientRect;
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    if (FAILED(record("GetWindowRect", {nameOfWindow(window)}))) {
        return FALSE;
    }
    *rect = script().windowRect;
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    // Read before the change, because the result tells whether the window was visible earlier, not
    // whether the call worked.
    const bool wasVisible = script().windowVisible;
    record("ShowWindow", {nameOfWindow(window), num(command)});
    script().windowVisible = true;
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    return SUCCEEDED(record("UpdateWindow", {nameOfWindow(window)}));
}

LONG GetWindowLongA(HWND window, int index) {
    record("GetWindowLongA", {nameOfWindow(window), num(index)});
    const Script& s = script();
    return static_cast<LONG>(index == GWL_STYLE ? s.style : index == GWL_EXSTYLE ? s.exStyle : 0);
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
    record("SetWindowLongA", {nameOfWindow(window), num(index), hex(static_cast<DWORD>(value))});
    Script& s = script();
    // Only the stored style changes here. The client rectangle keeps its old size until the next
    // placeWindow, which MoveWindow and SetWindowPos call.
    DWORD* field = index == GWL_STYLE ? &s.style : index == GWL_EXSTYLE ? &s.exStyle : nullptr;
    if (field == nullptr) {
        return 0;
    }
    const LONG previous = static_cast<LONG>(*field);
    *field = static_cast<DWORD>(value);
    return previous;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    if (FAILED(record("SetWindowPos", {nameOfWindow(window), nameOfWindow(insertAfter), num(x),
                                       num(y), num(width), num(height), hex(flags)}))) {
        return FALSE;
    }
    Script& s = script();
    // Any other insertAfter value leaves the topmost state as it was.
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        s.topmost = insertAfter == HWND_TOPMOST;
    }
    if (flags & SWP_SHOWWINDOW) {
        s.windowVisible = true;
    }
    RECT outer = s.windowRect;
    if (!(flags & SWP_NOMOVE)) {
        // Moving shifts the rectangle and keeps its size. It has to come before the resize below,
        // which measures from the new left and top.
        outer = {x, y, x + (outer.right - outer.left), y + (outer.bottom - outer.top)};
    }
    if (!(flags & SWP_NOSIZE)) {
        outer.right = outer.left + width;
        outer.bottom = outer.top + height;
    }
    // A changed frame changes the client area inside the same outer rectangle.
    placeWindow(outer);
    return TRUE;
}

static BOOL takeMessage(MSG* message, UINT removeFlags) {
    Script& s = script();
    // The hook may post messages, so the queue is tested again afterwards and a message posted
    // there is returned by this same call.
    if (s.messages.empty()) {
        ++s.emptyQueueCount;
        if (s.onQueueEmpty) {
            s.onQueueEmpty(s.emptyQueueCount);
        }
    }
    if (s.messages.empty()) {
        return FALSE;
    }
    *message = s.messages.front();
    // Without PM_REMOVE the message stays at the front and the next peek returns it again.
    if (removeFlags & PM_REMOVE) {
        s.messages.pop_front();
    }
    return TRUE;
}

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    record("PeekMessageA",
           {nameOfWindow(window), num(filterMin), num(filterMax), hex(removeFlags)});
    // The script's queue is read first, so its hook and any removal have happened before the
    // journal sees the answer. The window and the filter range are logged but do not select
    // messages.
    return journal::peekMessage(message, takeMessage(message, removeFlags), theWindow,
                                (removeFlags & PM_REMOVE) != 0);
}

BOOL TranslateMessage(const MSG* message) {
    // No WM_CHAR is produced from key messages; a test that needs one posts it.
    record("TranslateMessage", {messageName(message->message)});
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message) {
    record("DispatchMessageA",
           {messageName(message->message), num(static_cast<long long>(message->wParam)),
            num(message->lParam)});
    return sendToWindow(message->message, message->wParam, message->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    record("DefWindowProcA", {nameOfWindow(window), messageName(message),
                              num(static_cast<long long>(wParam)), num(lParam)});
    // WM_DESTROY must go out while the window still counts as existing, since sendToWindow would
    // drop it afterwards. Other messages are only logged.
    if (message == WM_CLOSE && script().windowExists) {
        sendToWindow(WM_DESTROY, 0, 0);
        script().windowExists = false;
    }
    return 0;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (FAILED(record("PostMessageA", {nameOfWindow(window), messageName(message),
                                       num(static_cast<long long>(wParam)), num(lParam)}))) {
        return FALSE;
    }
    script().messages.push_back({window, message, wParam, lParam, 0, {}});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    record("PostQuitMessage", {num(exitCode)});
    // The exit code travels in wParam. The message joins the end of the queue, so messages already
    // waiting are read before it.
    script().messages.push_back({nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, 0, {}});
}

BOOL WaitMessage() {
    record("WaitMessage", {});
    // During a replay the script's queue stays untouched: onWait does not run and no WM_QUIT is
    // added.
    if (journal::replayingMessages()) {
        return TRUE;
    }
    Script& s = script();
    if (s.messages.empty() && s.onWait) {
        s.onWait();
    }
    if (s.messages.empty()) {
        s.messages.push_back({nullptr, WM_QUIT, 0, 0, 0, {}});
    }
    return TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    record("LoadIconA", {nameOfInstance(instance), resource(name)});
    return fakeHandle<HICON>(0x5000);
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    record("LoadCursorA", {nameOfInstance(instance), resource(name)});
    return fakeHandle<HCURSOR>(0x6000);
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    record("GetModuleHandleA", {str(moduleName)});
    return theInstance;
}

int GetKeyNameTextA(LONG lParam, LPSTR buffer, int size) {
    // Bits 16 to 22 hold the scan code and bit 24 marks an extended key, which the second shift
    // moves to 0x80. For example, 0x01480000 gives 0x48 | 0x80 = 0xC8, the form keyLabels uses.
    const BYTE scanCode = static_cast<BYTE>(((lParam >> 16) & 0x7F) | ((lParam >> 17) & 0x80));
    record("GetKeyNameTextA", {hex(static_cast<DWORD>(lParam))});
    const auto label = script().keyLabels.find(scanCode);
    // The buffer is not written on this path, so callers must go by the returned 0.
    if (label == script().keyLabels.end() || size <= 0) {
        return 0;
    }
    // One byte is kept for the terminator: "Enter" with a size of 4 is stored as "Ent" and returns
    // 3.
    const int length = std::min(static_cast<int>(label->second.size()), size - 1);
    std::memcpy(buffer, label->second.data(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

HWND GetForegroundWindow() {
    record("GetForegroundWindow", {});
    return journal::foregroundWindow(script().windowExists ? theWindow : nullptr, theWindow);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    record("MessageBoxA", {nameOfWindow(owner), str(text), str(caption), hex(type)});
    script().messageBoxes.push_back({str(text), str(caption), type});
    // Every box counts as answered with OK, whatever buttons its type asks for.
    return IDOK;
}
