// SPDX-License-Identifier: Zlib
#pragma once

// The native backend's state: SDL's video subsystem under the shared window functions
// (platform/common/window_system.h), the input counts the devices read, and the game
// controllers. Native-internal: app code never includes this.

#include <SDL.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/press_latch.h"
#include "platform/common/window_system.h"
#include "platform/window.h"
#include "platform/xinput.h"

// SDL's mouse buttons in the platform's order: left, right, middle, first extra button.
inline constexpr std::array<Uint8, 4> MOUSE_BUTTONS = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT,
                                                       SDL_BUTTON_MIDDLE, SDL_BUTTON_X1};

struct NativeWindow : ProgramWindow {
    SDL_Window* sdlWindow = nullptr;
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

class NativeBackend final : public WindowSystem {
  public:
    NativeBackend() = default;

    NativeWindow window;
    // Why the last loads failed, one line each ("file: reason"), written to stderr and shown
    // under the next message box's text: the box says what failed, these lines say why.
    std::vector<std::string> failureReasons;
    // Game controllers by slot, opened as they are plugged in; the controller subsystem
    // starts with the first read.
    std::array<NativeController, XUSER_MAX_COUNT> controllers = {};
    bool controllersTried = false;
    bool controllersStarted = false;
    // The context the adapter's sample counts were read from on the program's window, kept for
    // the first device there, which then owns it; null once taken, and before.
    SDL_GLContext adapterContext = nullptr;

    // The window system (window.cpp).
    ProgramWindow& programWindow() override { return window; }
    DWORD messageTime() override;
    void messagePosted() override {}
    bool makeWindow(LPCSTR title, DWORD style, const RECT& rect) override;
    void discardWindow() override;
    void hideDestroyedWindow() override;
    ClientSize clientSize() override;
    RECT windowRect() override;
    ClientSize placeWindow(const RECT& rect) override;
    void applyFrame() override;
    void applyStacking(HWND insertAfter) override;
    bool isShown() override;
    void showWindow(int command) override;
    void revealWindow() override;
    bool isActive() override;
    void pumpEvents() override;
    bool yieldForEvents() override { return false; }
    bool waitForEvent() override;
    std::optional<DesktopMode> desktopMode() override;
    // The display's dots per inch (kernel.cpp).
    int dotsPerInch(bool ofWindow) override;
};

// The running backend, or null outside RegisterClassExA ... UnregisterClassA.
NativeBackend* nativeBackend();

// The live window behind a handle, or null for any other handle or a destroyed window.
NativeWindow* nativeWindow(HWND handle);

// What a message box adds under its text: the folders searched for data files found nowhere,
// the reasons noteFailureReason kept, oldest first, and what to do when a data file failed;
// each line ended by a line feed, empty when nothing failed.
std::string failureDetails();

// Writes the reasons noteFailureReason kept to stderr, oldest first, "Vantorel: " before
// each, then what to do when a data file failed, and forgets them all. The folders searched
// went to stderr as the search ended.
void writeFailureReasons();

// Closes the game controllers still open.
void closeControllers(NativeBackend& backend);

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
