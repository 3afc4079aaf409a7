// SPDX-License-Identifier: Zlib
#pragma once

// The native backend's state: SDL's video subsystem, the one window class, the one window
// and the message queue. Native-internal: app code never includes this.
//
// The state is made by the first call that needs the video subsystem (RegisterClassExA) and
// freed by UnregisterClassA; calls made outside that span fail the way their declarations
// say.

#include <SDL.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/message_queue.h"
#include "platform/native/press_latch.h"
#include "platform/window.h"
#include "platform/xinput.h"

struct NativeWindow {
    SDL_Window* sdlWindow = nullptr;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    bool destroyed = false;
    // The outer rectangle last asked for while windowed, put back on leaving full screen.
    RECT windowedRect = {};
    // The client size the window procedure was last told about in WM_SIZE.
    int reportedWidth = -1;
    int reportedHeight = -1;
};

// One game controller slot. Its button presses are counted as SDL queues them, as the
// keyboard's are, so a press let go before the next read still shows in it.
struct NativeController {
    SDL_GameController* controller = nullptr;  // null: the slot is empty
    SDL_JoystickID id = -1;
    // The last state read, whose packet number counts its changes.
    XINPUT_STATE lastState = {};
    std::array<unsigned long, SDL_CONTROLLER_BUTTON_MAX> presses = {};
    std::array<PressLatch, SDL_CONTROLLER_BUTTON_MAX> latches = {};
};

struct NativeBackend {
    std::string className;
    WNDCLASSEXA windowClass = {};
    bool classRegistered = false;
    NativeWindow window;
    bool windowCreated = false;
    MessageQueue messages;
    // Bumped on every focus loss, so input devices can tell they lost their acquisition.
    unsigned focusLosses = 0;
    // Wheel motion in 120ths of a notch since the mouse's last read, away from the user > 0.
    long wheel = 0;
    // Why the last loads failed, one line each, written to stderr under the next message
    // box's text: the box says what failed, these lines say why.
    std::vector<std::string> failureReasons;
    // Presses counted since the start, by SDL scan code and by SDL mouse button number, as
    // SDL queues them: a device's read compares them with the presses it has shown, so a
    // press let go before the read is not lost.
    std::array<unsigned long, SDL_NUM_SCANCODES> keyPresses = {};
    std::array<unsigned long, SDL_BUTTON_X2 + 1> buttonPresses = {};
    // Game controllers by slot, opened as they are plugged in; the controller subsystem
    // starts with the first read.
    std::array<NativeController, XUSER_MAX_COUNT> controllers = {};
    bool controllersTried = false;
    bool controllersStarted = false;
};

// The running backend, or null outside RegisterClassExA ... UnregisterClassA.
NativeBackend* nativeBackend();
// Starts SDL's video subsystem and makes the state; null (with the reason on stderr) when
// no video driver that shows windows can be had.
NativeBackend* startNativeBackend();
void stopNativeBackend();

// The live window behind a handle, or null for any other handle or a destroyed window.
NativeWindow* nativeWindow(HWND handle);
HWND windowHandle(NativeWindow& window);

// Writes the reasons noteFailureReason kept to stderr, oldest first, and forgets them.
void writeFailureReasons();

// Queues a message for PeekMessageA, stamped with the time it was posted.
void postMessage(NativeBackend& backend, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once, as the system does for sent messages.
LRESULT sendMessage(NativeWindow& window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends WM_SIZE with this client size unless the window procedure was last told the same.
void reportClientSize(NativeWindow& window, int width, int height);
void clientSize(const NativeWindow& window, int& width, int& height);

// Closes the game controllers still open.
void closeControllers(NativeBackend& backend);

// Moves SDL's events into the message queue.
void pumpEvents(NativeBackend& backend);

bool windowHasFocus(const NativeWindow& window);
// The client area is within clientSizeLimit (size_limits.h). keepWithinClientSizeLimit sizes
// a window that grew beyond it back, and tells SDL the limit so its own sizing keeps to it.
bool withinClientSizeLimit(const NativeWindow& window);
void keepWithinClientSizeLimit(NativeWindow& window);
// Desktop full screen and back; leaving puts the windowed rectangle back, which SDL does not.
// Each is true when the window is in the asked-for mode afterwards, false when SDL refused.
bool enterDesktopFullScreen(NativeWindow& window);
bool leaveDesktopFullScreen(NativeWindow& window);
bool isFullScreen(const NativeWindow& window);
