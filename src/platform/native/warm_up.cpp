// SPDX-License-Identifier: Zlib
#include "platform/native/warm_up.h"

#include "platform/native/start_up.h"

#include <dlfcn.h>
#include <strings.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

// Xlib's names (None, Bool, Status) clash with others: it comes last.
#include <X11/Xlib.h>

namespace {

// The library SDL loads for GL on X11.
constexpr const char* GL_LIBRARY = "libGL.so.1";

struct WarmUp {
    std::thread thread;
    std::future<FcConfig*> fontConfig;
    bool fontConfigTaken = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool driverHeld = false;
    bool finished = false;
};

// Made by startWarmUp and freed by finishWarmUp, never by the process's exit: Xlib ends the
// process from whichever thread finds the display connection lost, maybe this one, and a
// running thread's object must not be destroyed under it.
WarmUp* warmUp = nullptr;

std::string_view environmentValue(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// SDL reaches GL through the X server when its X11 driver runs: when DISPLAY names one and no
// other video driver was asked for first.
bool x11WillBeUsed() {
    if (environmentValue("DISPLAY").empty()) {
        return false;
    }
    const std::string_view drivers = environmentValue("SDL_VIDEODRIVER");
    const std::string_view first = drivers.substr(0, drivers.find(','));
    return first.empty() || (first.size() == 3 && strncasecmp(first.data(), "x11", 3) == 0);
}

// Asking for the screen's GLX extensions makes the library pick the screen's vendor, which
// loads its driver and sets up its screen. The library stays open until the display is
// closed: closing it calls back into the library.
void* loadGlDriver(Display* display) {
    void* library = dlopen(GL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return nullptr;
    }
    using QueryExtensions = const char* (*)(Display*, int);
    if (auto query =
            reinterpret_cast<QueryExtensions>(dlsym(library, "glXQueryExtensionsString"))) {
        query(display, DefaultScreen(display));
    }
    return library;
}

// Xlib's default ends the process when a connection is lost, from the thread that finds it
// lost: on this connection, that would end it under the main thread's feet. The connection is
// left dead instead; the main thread's own connection meets the same loss and ends the program.
void leaveLostConnection(Display*, void*) {}

void holdDriverUntilReleased(WarmUp& state, Display* display, void* library) {
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] { return state.driverHeld; });
    lock.unlock();
    XCloseDisplay(display);
    if (library != nullptr) {
        dlclose(library);
    }
}

void warmUpWork(WarmUp& state, std::promise<FcConfig*> fontConfig, bool loadGl) {
    Display* display = loadGl ? XOpenDisplay(nullptr) : nullptr;
    void* library = nullptr;
    if (display != nullptr) {
        XSetIOErrorExitHandler(display, leaveLostConnection, nullptr);
        library = loadGlDriver(display);
    }
    fontConfig.set_value(FcInitLoadConfigAndFonts());
    if (display != nullptr) {
        holdDriverUntilReleased(state, display, library);
    }
    const std::lock_guard lock(state.mutex);
    state.finished = true;
    state.changed.notify_all();
}

// An exit that comes while the thread runs (Xlib ending the program on a lost connection) lets
// it finish first, so the libraries it is in are not torn down under it; a thread stuck longer
// than this, on a server that never answers, is left to the exit.
constexpr auto EXIT_WAIT = std::chrono::seconds(2);

void awaitWarmUpAtExit() {
    if (warmUp == nullptr) {
        return;
    }
    std::unique_lock lock(warmUp->mutex);
    warmUp->driverHeld = true;
    warmUp->changed.notify_all();
    if (warmUp->changed.wait_for(lock, EXIT_WAIT, [] { return warmUp->finished; })) {
        lock.unlock();
        warmUp->thread.join();
    }
}

}  // namespace

void startWarmUp() {
    if (warmUp) {
        return;
    }
    static const bool awaitedAtExit = std::atexit(awaitWarmUpAtExit) == 0;
    if (!awaitedAtExit) {
        return;
    }
    warmUp = new WarmUp();
    WarmUp& state = *warmUp;
    std::promise<FcConfig*> fontConfig;
    state.fontConfig = fontConfig.get_future();
    try {
        state.thread =
            std::thread(warmUpWork, std::ref(state), std::move(fontConfig), x11WillBeUsed());
    } catch (const std::system_error&) {
        // No thread: everything is done where it is needed, as without one.
        delete warmUp;
        warmUp = nullptr;
    }
}

void finishWarmUp() {
    if (!warmUp) {
        return;
    }
    {
        const std::lock_guard lock(warmUp->mutex);
        warmUp->driverHeld = true;
        warmUp->changed.notify_all();
    }
    warmUp->thread.join();
    if (!warmUp->fontConfigTaken) {
        FcConfig* untaken = warmUp->fontConfig.get();
        if (untaken != nullptr) {
            FcConfigDestroy(untaken);
        }
    }
    delete warmUp;
    warmUp = nullptr;
}

FcConfig* takeWarmFontConfig() {
    if (!warmUp || warmUp->fontConfigTaken) {
        return nullptr;
    }
    warmUp->fontConfigTaken = true;
    return warmUp->fontConfig.get();
}
