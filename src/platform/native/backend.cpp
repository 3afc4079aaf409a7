// SPDX-License-Identifier: Zlib
#include "platform/native/backend.h"

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/gl/backend_files.h"
#include "platform/native/data_files.h"
#include "platform/native/display_probe.h"
#include "platform/native/scan_codes.h"
#include "platform/native/size_limits.h"
#include "platform/native/start_up.h"

static NativeBackend* state = nullptr;
// Outlives the backend: the program asks after its window system has stopped.
static bool stoppedBySignal = false;

bool stopSignalled() {
    return stoppedBySignal;
}

// Drivers that run without showing anything: fine for headless tests that ask for them, never
// something to fall back to silently.
static bool showsNoWindow(std::string_view driver) {
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

static bool requestedByName(std::string_view driver) {
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (requested == nullptr) {
        return false;
    }
    std::string_view list = requested;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        if (name.size() == driver.size() &&
            SDL_strncasecmp(name.data(), driver.data(), name.size()) == 0) {
            return true;
        }
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

static bool isAbsolutePath(const char* path) {
    return path != nullptr && path[0] == '/';
}

// libwayland finds a compositor through a socket handed over in WAYLAND_SOCKET, an absolute
// WAYLAND_DISPLAY, or else a socket in XDG_RUNTIME_DIR, which must then be an absolute path.
static bool waylandCanBeReached() {
    return std::getenv("WAYLAND_SOCKET") != nullptr ||
           isAbsolutePath(std::getenv("WAYLAND_DISPLAY")) ||
           isAbsolutePath(std::getenv("XDG_RUNTIME_DIR"));
}

// When X11 fails SDL tries Wayland, and libwayland then prints "XDG_RUNTIME_DIR is invalid or
// not set" where it has no runtime folder: a line that tells a user without a desktop session
// nothing. Where Wayland cannot be reached, SDL is offered its other drivers only, in its own
// order; a driver list the user set is left alone.
static void leaveOutUnreachableWayland() {
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr || waylandCanBeReached()) {
        return;
    }
    std::string drivers;
    for (int index = 0; index < SDL_GetNumVideoDrivers(); ++index) {
        const char* driver = SDL_GetVideoDriver(index);
        if (driver != nullptr && SDL_strcasecmp(driver, "wayland") != 0) {
            drivers += (drivers.empty() ? "" : ",") + std::string(driver);
        }
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// A display connection that breaks makes the next write to it fail with EPIPE, and Xlib then
// reports the lost connection and ends the program; with the default action of SIGPIPE the
// write would kill the program without a word instead. A handler someone installed stays.
static void ignoreBrokenPipes() {
    struct sigaction action = {};
    if (sigaction(SIGPIPE, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) {
        action.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &action, nullptr);
    }
}

static bool startVideo() {
    ignoreBrokenPipes();
    // The program closes its window itself, and decides itself when to minimise it.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The mouse device reports its buttons as they are. Left to itself, SDL on X11 drops a
    // press that comes within a few milliseconds of the window gaining the focus (the click
    // that activates it), and the button then reads as up for as long as it is held.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    leaveOutUnreachableWayland();
    if (!beginStartUp()) {
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Vantorel: cannot start the video subsystem: %s\n", SDL_GetError());
        endStartUp();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && showsNoWindow(driver) && !requestedByName(driver)) {
        std::fprintf(stderr,
                     "Vantorel: %s\n"
                     "(SDL chose its \"%s\" video driver, which shows nothing; set "
                     "SDL_VIDEODRIVER=%s to run on it anyway.)\n",
                     describeMissingDisplay().c_str(), driver, driver);
        endStartUp();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    return true;
}

// Kept for the next message box; with no backend running, written to stderr at once.
void noteFailureReason(std::string_view subject, std::string_view reason) {
    std::string line = std::string(subject) + ": " + std::string(reason);
    if (state == nullptr) {
        std::fprintf(stderr, "Vantorel: %s\n", line.c_str());
        return;
    }
    state->failureReasons.push_back(std::move(line));
}

std::string failureDetails() {
    std::string text = failedSearchesText();
    if (state != nullptr) {
        for (const std::string& line : state->failureReasons) {
            text += line + "\n";
        }
    }
    if (dataFilesFailed()) {
        text += std::string(DATA_FILE_REMEDY) + "\n";
    }
    return text;
}

void writeFailureReasons() {
    if (state != nullptr) {
        for (const std::string& line : state->failureReasons) {
            std::fprintf(stderr, "Vantorel: %s\n", line.c_str());
        }
        state->failureReasons.clear();
    }
    if (dataFilesFailed()) {
        std::fprintf(stderr, "%s\n", DATA_FILE_REMEDY);
    }
    forgetDataFileFailures();
}

static void translateWindowEvent(NativeBackend& backend, NativeWindow& window,
                                 const SDL_WindowEvent& event) {
    const HWND handle = windowHandle(window);
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            postMessage(backend, handle, WM_ACTIVATE, WA_ACTIVE, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            ++backend.focusLosses;
            // Give the cursor back at once: the program may not read the mouse again soon.
            SDL_SetRelativeMouseMode(SDL_FALSE);
            postMessage(backend, handle, WM_ACTIVATE, WA_INACTIVE, 0);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            keepWithinClientSizeLimit(window);
            postClientSize(backend, window, backend.clientSize());
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            postClientSize(backend, window, backend.clientSize());
            break;
        case SDL_WINDOWEVENT_CLOSE:
            postMessage(backend, handle, WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

static void translateEvent(NativeBackend& backend, const SDL_Event& event) {
    NativeWindow* window =
        backend.windowCreated && !backend.window.destroyed ? &backend.window : nullptr;
    if (window == nullptr) {
        return;
    }
    switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.windowID == SDL_GetWindowID(window->sdlWindow)) {
                translateWindowEvent(backend, *window, event.window);
            }
            break;
        case SDL_QUIT:  // SIGINT or SIGTERM: close like the window's close button
            stoppedBySignal = true;
            postMessage(backend, windowHandle(*window), WM_CLOSE, 0, 0);
            break;
        case SDL_TEXTINPUT:
            for (const char* byte = event.text.text; *byte != '\0'; ++byte) {
                postMessage(backend, windowHandle(*window), WM_CHAR,
                            static_cast<unsigned char>(*byte), 1);
            }
            break;
        case SDL_MOUSEWHEEL: {
            const float notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED
                                      ? -event.wheel.preciseY
                                      : event.wheel.preciseY;
            backend.wheel += std::lround(notches * 120.0f);
            break;
        }
        default:
            break;
    }
}

// The index of an SDL mouse button in MOUSE_BUTTONS; past its end for the others.
static std::size_t mouseButtonIndex(Uint8 button) {
    return static_cast<std::size_t>(std::find(MOUSE_BUTTONS.begin(), MOUSE_BUTTONS.end(), button) -
                                    MOUSE_BUTTONS.begin());
}

// Watches the queue as SDL fills it, at the moment it changes its key and button state, so
// the presses and the state agree whoever pumps the events.
static int countPress(void* backend, SDL_Event* event) {
    NativeBackend& counts = *static_cast<NativeBackend*>(backend);
    if ((event->type == SDL_KEYDOWN && event->key.repeat == 0) || event->type == SDL_KEYUP) {
        const BYTE code = directInputScanCode(event->key.keysym.scancode);
        if (code != 0 && event->type == SDL_KEYDOWN) {
            counts.keyPresses.notePress(code);
        } else if (code != 0) {
            counts.keyPresses.noteRelease(code);
        }
    } else if (event->type == SDL_MOUSEBUTTONDOWN) {
        counts.buttonPresses.notePress(mouseButtonIndex(event->button.button));
    } else if (event->type == SDL_MOUSEBUTTONUP) {
        counts.buttonPresses.noteRelease(mouseButtonIndex(event->button.button));
    } else if (event->type == SDL_CONTROLLERBUTTONDOWN &&
               event->cbutton.button < SDL_CONTROLLER_BUTTON_MAX) {
        for (NativeController& slot : counts.controllers) {
            if (slot.controller != nullptr && slot.id == event->cbutton.which) {
                ++slot.presses[event->cbutton.button];
            }
        }
    }
    return 1;
}

NativeBackend* nativeBackend() {
    return state;
}

WindowSystem* windowSystem() {
    return state;
}

WindowSystem* startWindowSystem() {
    if (state == nullptr && startVideo()) {
        state = new NativeBackend();
        SDL_AddEventWatch(countPress, state);
    }
    return state;
}

void stopWindowSystem() {
    if (state == nullptr) {
        return;
    }
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_DelEventWatch(countPress, state);
    closeControllers(*state);
    SDL_GL_DeleteContext(state->adapterContext);
    if (state->window.sdlWindow != nullptr) {
        SDL_DestroyWindow(state->window.sdlWindow);
    }
    delete state;
    state = nullptr;
    endStartUp();
    SDL_Quit();
}

NativeWindow* nativeWindow(HWND handle) {
    return liveWindow(handle) != nullptr ? &state->window : nullptr;
}

void NativeBackend::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        translateEvent(*this, event);
    }
}

bool withinClientSizeLimit(const NativeWindow& window) {
    const PixelSize limit = clientSizeLimit();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window.sdlWindow, &width, &height);
    return static_cast<std::uint32_t>(width) <= limit.width &&
           static_cast<std::uint32_t>(height) <= limit.height;
}

void keepWithinClientSizeLimit(NativeWindow& window) {
    const PixelSize limit = clientSizeLimit();
    const int maxWidth = static_cast<int>(limit.width);
    const int maxHeight = static_cast<int>(limit.height);
    int oldMaxWidth = 0;
    int oldMaxHeight = 0;
    SDL_GetWindowMaximumSize(window.sdlWindow, &oldMaxWidth, &oldMaxHeight);
    if (oldMaxWidth != maxWidth || oldMaxHeight != maxHeight) {
        SDL_SetWindowMaximumSize(window.sdlWindow, maxWidth, maxHeight);
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window.sdlWindow, &width, &height);
    if (width > maxWidth || height > maxHeight) {
        SDL_SetWindowSize(window.sdlWindow, std::min(width, maxWidth), std::min(height, maxHeight));
    }
}

bool windowHasFocus(const NativeWindow& window) {
    return (SDL_GetWindowFlags(window.sdlWindow) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool isFullScreen(const NativeWindow& window) {
    return (SDL_GetWindowFlags(window.sdlWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

bool enterDesktopFullScreen(NativeWindow& window) {
    return isFullScreen(window) ||
           SDL_SetWindowFullscreen(window.sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

bool leaveDesktopFullScreen(NativeWindow& window) {
    if (!isFullScreen(window)) {
        return true;
    }
    if (SDL_SetWindowFullscreen(window.sdlWindow, 0) != 0) {
        return false;
    }
    const RECT& rect = window.rect;
    SDL_SetWindowBordered(window.sdlWindow,
                          (window.style & WS_CAPTION) != 0 ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(window.sdlWindow, rect.right - rect.left, rect.bottom - rect.top);
    SDL_SetWindowPosition(window.sdlWindow, rect.left, rect.top);
    return true;
}
