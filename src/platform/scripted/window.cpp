// SPDX-License-Identifier: Zlib
// The window and its messages, as the system would keep them, in the script.

#include <algorithm>
#include <cstring>

#include "platform/journal/hooks.h"
#include "platform/scripted/record.h"
#include "platform/window.h"

using namespace scripted;

namespace {

std::string resource(LPCSTR name) {
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    return value < 0x10000 ? num(static_cast<long long>(value)) : str(name);
}

std::string message(UINT id) {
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
        default:
            return hex(id);
    }
}

bool isFramed(DWORD style) {
    return (style & WS_POPUP) == 0;
}

RECT clientOf(const RECT& outer, DWORD style) {
    const RECT& f = script().frame;
    const int width = outer.right - outer.left - (isFramed(style) ? f.left + f.right : 0);
    const int height = outer.bottom - outer.top - (isFramed(style) ? f.top + f.bottom : 0);
    return {0, 0, std::max(width, 0), std::max(height, 0)};
}

LRESULT sendToWindow(UINT id, WPARAM wParam, LPARAM lParam) {
    Script& s = script();
    if (!s.windowExists || !s.classRegistered || s.registeredClass.lpfnWndProc == nullptr) {
        return 0;
    }
    return s.registeredClass.lpfnWndProc(theWindow, id, wParam, lParam);
}

// Places the window and tells it its new client size, as the system does while it moves.
void placeWindow(const RECT& outer) {
    Script& s = script();
    s.windowRect = outer;
    const RECT client = clientOf(outer, s.style);
    const bool resized = client.right != s.clientRect.right || client.bottom != s.clientRect.bottom;
    s.clientRect = client;
    if (resized) {
        sendToWindow(WM_SIZE, 0, static_cast<LPARAM>((client.bottom << 16) | client.right));
    }
}

}  // namespace

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (FAILED(record("RegisterClassExA", {str(windowClass->lpszClassName)}))) {
        return 0;
    }
    script().registeredClass = *windowClass;
    script().classRegistered = true;
    return 1;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE handle) {
    if (FAILED(record("UnregisterClassA", {str(className), instance(handle)}))) {
        return FALSE;
    }
    script().classRegistered = false;
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE handle,
                     void* param) {
    const HRESULT result = record(
        "CreateWindowExA", {hex(exStyle), str(className), str(windowName), hex(style), num(x),
                            num(y), num(width), num(height), window(parent), menu ? "menu" : "null",
                            instance(handle), param ? "param" : "null"});
    Script& s = script();
    if (FAILED(result) || !s.classRegistered) {
        return nullptr;
    }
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

BOOL AdjustWindowRectEx(RECT* area, DWORD style, BOOL menu, DWORD exStyle) {
    if (FAILED(record("AdjustWindowRectEx", {rect(*area), hex(style), num(menu), hex(exStyle)}))) {
        return FALSE;
    }
    if (isFramed(style)) {
        const RECT& f = script().frame;
        *area = {area->left - f.left, area->top - f.top, area->right + f.right,
                 area->bottom + f.bottom};
    }
    return TRUE;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    if (FAILED(record("MoveWindow",
                      {window(handle), num(x), num(y), num(width), num(height), num(repaint)}))) {
        return FALSE;
    }
    placeWindow({x, y, x + width, y + height});
    return TRUE;
}

BOOL GetClientRect(HWND handle, RECT* area) {
    if (FAILED(record("GetClientRect", {window(handle)}))) {
        return FALSE;
    }
    *area = script().clientRect;
    return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* area) {
    if (FAILED(record("GetWindowRect", {window(handle)}))) {
        return FALSE;
    }
    *area = script().windowRect;
    return TRUE;
}

BOOL ShowWindow(HWND handle, int command) {
    const bool wasVisible = script().windowVisible;
    record("ShowWindow", {window(handle), num(command)});
    script().windowVisible = true;
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND handle) {
    return SUCCEEDED(record("UpdateWindow", {window(handle)}));
}

LONG GetWindowLongA(HWND handle, int index) {
    record("GetWindowLongA", {window(handle), num(index)});
    const Script& s = script();
    return static_cast<LONG>(index == GWL_STYLE ? s.style : index == GWL_EXSTYLE ? s.exStyle : 0);
}

LONG SetWindowLongA(HWND handle, int index, LONG value) {
    record("SetWindowLongA", {window(handle), num(index), hex(static_cast<DWORD>(value))});
    Script& s = script();
    DWORD* field = index == GWL_STYLE ? &s.style : index == GWL_EXSTYLE ? &s.exStyle : nullptr;
    if (field == nullptr) {
        return 0;
    }
    const LONG previous = static_cast<LONG>(*field);
    *field = static_cast<DWORD>(value);
    return previous;
}

BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    if (FAILED(record("SetWindowPos", {window(handle), window(insertAfter), num(x), num(y),
                                       num(width), num(height), hex(flags)}))) {
        return FALSE;
    }
    Script& s = script();
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        s.topmost = insertAfter == HWND_TOPMOST;
    }
    if (flags & SWP_SHOWWINDOW) {
        s.windowVisible = true;
    }
    RECT outer = s.windowRect;
    if (!(flags & SWP_NOMOVE)) {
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

static BOOL takeMessage(MSG* taken, UINT removeFlags) {
    Script& s = script();
    if (s.messages.empty()) {
        ++s.emptyQueueCount;
        if (s.onQueueEmpty) {
            s.onQueueEmpty(s.emptyQueueCount);
        }
    }
    if (s.messages.empty()) {
        return FALSE;
    }
    *taken = s.messages.front();
    if (removeFlags & PM_REMOVE) {
        s.messages.pop_front();
    }
    return TRUE;
}

BOOL PeekMessageA(MSG* taken, HWND handle, UINT filterMin, UINT filterMax, UINT removeFlags) {
    record("PeekMessageA", {window(handle), num(filterMin), num(filterMax), hex(removeFlags)});
    return journal::peekMessage(taken, takeMessage(taken, removeFlags), theWindow,
                                (removeFlags & PM_REMOVE) != 0);
}

BOOL TranslateMessage(const MSG* taken) {
    record("TranslateMessage", {message(taken->message)});
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* taken) {
    record("DispatchMessageA", {message(taken->message), num(static_cast<long long>(taken->wParam)),
                                num(taken->lParam)});
    return sendToWindow(taken->message, taken->wParam, taken->lParam);
}

LRESULT DefWindowProcA(HWND handle, UINT id, WPARAM wParam, LPARAM lParam) {
    record("DefWindowProcA",
           {window(handle), message(id), num(static_cast<long long>(wParam)), num(lParam)});
    if (id == WM_CLOSE && script().windowExists) {
        sendToWindow(WM_DESTROY, 0, 0);
        script().windowExists = false;
    }
    return 0;
}

BOOL PostMessageA(HWND handle, UINT id, WPARAM wParam, LPARAM lParam) {
    if (FAILED(record("PostMessageA", {window(handle), message(id),
                                       num(static_cast<long long>(wParam)), num(lParam)}))) {
        return FALSE;
    }
    script().messages.push_back({handle, id, wParam, lParam, 0, {}});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    record("PostQuitMessage", {num(exitCode)});
    script().messages.push_back({nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, 0, {}});
}

BOOL WaitMessage() {
    record("WaitMessage", {});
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

HICON LoadIconA(HINSTANCE handle, LPCSTR name) {
    record("LoadIconA", {instance(handle), resource(name)});
    return fakeHandle<HICON>(0x5000);
}

HCURSOR LoadCursorA(HINSTANCE handle, LPCSTR name) {
    record("LoadCursorA", {instance(handle), resource(name)});
    return fakeHandle<HCURSOR>(0x6000);
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    record("GetModuleHandleA", {str(moduleName)});
    return theInstance;
}

int GetKeyNameTextA(LONG lParam, LPSTR buffer, int size) {
    const BYTE scanCode = static_cast<BYTE>(((lParam >> 16) & 0x7F) | ((lParam >> 17) & 0x80));
    record("GetKeyNameTextA", {hex(static_cast<DWORD>(lParam))});
    const auto label = script().keyLabels.find(scanCode);
    if (label == script().keyLabels.end() || size <= 0) {
        return 0;
    }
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
    record("MessageBoxA", {window(owner), str(text), str(caption), hex(type)});
    script().messageBoxes.push_back({str(text), str(caption), type});
    return IDOK;
}
