// SPDX-License-Identifier: Zlib
#pragma once

// The window and message services both drawing backends share (window.cpp here): one window
// class, one window, the message queue, and the argument checks and return values of
// window.h; also the screen's and the window's device contexts (device_context.cpp). Underneath,
// each backend drives its own window system (SDL, the page's canvas) through the WindowSystem it
// derives its state from. Backend-internal: app code never includes this.
//
// The state lives from the first call that needs the window system (RegisterClassExA) to
// UnregisterClassA; calls made outside that span fail the way their declarations say.

#include <optional>
#include <string>

#include "platform/common/message_queue.h"
#include "platform/common/press_latch.h"
#include "platform/window.h"

struct ClientSize {
    int width = 0;
    int height = 0;
};

// The screen the program's window is on, as the window system reports it.
struct DesktopMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

// The program's one window as the shared functions keep it; a backend's window derives from
// it with what its window system needs.
struct ProgramWindow {
    WNDPROC procedure = nullptr;
    // Without WS_VISIBLE: whether the window is shown is the window system's to say.
    DWORD style = 0;
    DWORD exStyle = 0;
    bool destroyed = false;
    // The outer rectangle last asked for; a window leaving full screen returns to it.
    RECT rect = {};
    // The client size the window procedure was last told about in WM_SIZE.
    int reportedWidth = -1;
    int reportedHeight = -1;
};

class WindowSystem {
  public:
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    std::string className;
    WNDCLASSEXA windowClass = {};
    bool classRegistered = false;
    bool windowCreated = false;
    MessageQueue messages;
    // Bumped on every loss of the window's activation, so input devices can tell they lost
    // their acquisition.
    unsigned focusLosses = 0;
    // Wheel motion in 120ths of a notch since the mouse's last read, away from the user > 0.
    long wheel = 0;
    // Presses as the window system reports them, of the keys by DirectInput scan code and of
    // the mouse's four buttons in the platform's order (left, right, middle, first extra): the
    // devices' reads show each press, even one let go before the read.
    PressRecord keyPresses{256};
    PressRecord buttonPresses{4};

    // The backend's window, made or not.
    virtual ProgramWindow& programWindow() = 0;
    // The time messages are stamped with, in milliseconds.
    virtual DWORD messageTime() = 0;
    // A message was posted: ends a wait that the window system would not end by itself.
    virtual void messagePosted() = 0;

    // Makes the window system's window for the program, hidden, the outer rectangle rect, in
    // place of any made before; false with the reason on stderr. The title may be null.
    virtual bool makeWindow(LPCSTR title, DWORD style, const RECT& rect) = 0;
    // Frees what makeWindow made, when the window procedure refused the window.
    virtual void discardWindow() = 0;
    // The window procedure has had WM_DESTROY: the window disappears and gives back the
    // mouse. What the window system made for it lives until the backend stops, since the
    // device may still draw into it until the program releases the device.
    virtual void hideDestroyedWindow() = 0;

    virtual ClientSize clientSize() = 0;
    virtual RECT windowRect() = 0;
    // Moves and sizes the window to rect, which programWindow().rect already holds; returns
    // the client size to tell the window procedure about.
    virtual ClientSize placeWindow(const RECT& rect) = 0;
    // The new frame of the window's style, and its place in the stacking order (HWND_TOPMOST,
    // HWND_NOTOPMOST; any other leaves it), where the window system has them.
    virtual void applyFrame() = 0;
    virtual void applyStacking(HWND insertAfter) = 0;

    virtual bool isShown() = 0;
    // ShowWindow's command; showing a program's main window activates it.
    virtual void showWindow(int command) = 0;
    // SetWindowPos's SWP_SHOWWINDOW on a hidden window: shown, its place and activity kept.
    virtual void revealWindow() = 0;
    // The window is active: it has the focus, and the input devices may read.
    virtual bool isActive() = 0;

    // Moves the events the window system holds into the message queue.
    virtual void pumpEvents() = 0;
    // Called when the queue had nothing to take: a window system that delivers events only
    // while the program yields (the browser) runs once and is true; others are false.
    virtual bool yieldForEvents() = 0;
    // Sleeps without using the processor until an event comes; false when the wait failed.
    virtual bool waitForEvent() = 0;

    virtual std::optional<DesktopMode> desktopMode() = 0;
    // The dots per inch text is sized for: of the display the window is on, or with ofWindow
    // false of the screen.
    virtual int dotsPerInch(bool ofWindow) = 0;

  protected:
    WindowSystem() = default;
    ~WindowSystem() = default;
};

// Each backend defines these four.
// The running window system, or null outside RegisterClassExA ... UnregisterClassA.
WindowSystem* windowSystem();
// Starts the window system; null, with the reason on stderr, when it cannot be had.
WindowSystem* startWindowSystem();
void stopWindowSystem();
// The label the keyboard layout gives the key at a scan code (the set-1 code, 0x80 for the
// extended ones), written null-terminated into size > 0 bytes; its length, 0 for a key
// without one. Needs no running window system.
int keyLabel(BYTE scanCode, char* buffer, int size);

// The program's live window behind a handle, or null for any other handle, a destroyed window
// or none running.
ProgramWindow* liveWindow(HWND handle);
HWND windowHandle(ProgramWindow& window);

// Queues a message for PeekMessageA, stamped with the time it was posted.
void postMessage(WindowSystem& system, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once, as the system does for sent messages.
LRESULT sendMessage(ProgramWindow& window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends WM_SIZE with this client size unless the window procedure was last told the same.
void reportClientSize(ProgramWindow& window, ClientSize size);
// Posts WM_SIZE instead, for a size the window system reported among its events.
void postClientSize(WindowSystem& system, ProgramWindow& window, ClientSize size);
