// SPDX-License-Identifier: Zlib
// Message boxes: SDL's when there is a display to show one on, and always the box's text on
// stderr, followed by the reasons the failed loads left, so a terminal, a log or a test sees it
// too: whole, but for a compiler's log, whose first errors stand there for the rest. The box
// shows those reasons under its text as well, with the folders searched for a data file found
// nowhere and what to do, since a program started from a menu has no terminal.

#include <SDL.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "platform/native/backend.h"
#include "platform/native/start_up.h"
#include "platform/readers/message_text.h"
#include "platform/window.h"

// Without a display SDL's box fails at once anyway; asking only when one is named keeps a
// headless process from ever waiting on one.
static bool displayNamed() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

static Uint32 boxFlags(UINT type) {
    return (type & MB_ICONERROR) != 0 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
}

static SDL_Window* ownerWindow(HWND owner) {
    NativeWindow* window = nativeWindow(owner);
    return window != nullptr ? window->sdlWindow : nullptr;
}

// SDL turns SIGINT and SIGTERM into a quit event, which nobody reads while a box waits for
// its button: for that time they end the process as they end any other, and the box's own
// process too, which inherits the default.
class DefaultTerminationSignals {
  public:
    DefaultTerminationSignals() {
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
            struct sigaction fallBack = {};
            fallBack.sa_handler = SIG_DFL;
            sigemptyset(&fallBack.sa_mask);
            sigaction(SIGNALS[i], &fallBack, &saved_[i]);
        }
    }
    ~DefaultTerminationSignals() {
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
            sigaction(SIGNALS[i], &saved_[i], nullptr);
        }
    }
    DefaultTerminationSignals(const DefaultTerminationSignals&) = delete;
    DefaultTerminationSignals& operator=(const DefaultTerminationSignals&) = delete;

  private:
    static constexpr int SIGNALS[] = {SIGINT, SIGTERM};
    struct sigaction saved_[std::size(SIGNALS)] = {};
};

// SDL shows the box from a process it forks (on X11 the fork itself, on Wayland zenity, which
// the fork runs). That process must end with the program, however the program ends, killed
// included: while a box is asked for, a process forked from this one is killed when its parent
// dies, or ends at once when the parent is already gone.
static std::atomic<pid_t> boxParent = 0;

static void tieBoxToParent() {
    const pid_t parent = boxParent.load();
    if (parent == 0) {
        return;
    }
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
        _exit(1);
    }
}

class BoxTiedToProgram {
  public:
    BoxTiedToProgram() {
        static const bool registered = pthread_atfork(nullptr, nullptr, tieBoxToParent) == 0;
        boxParent = registered ? getpid() : 0;
    }
    ~BoxTiedToProgram() { boxParent = 0; }
    BoxTiedToProgram(const BoxTiedToProgram&) = delete;
    BoxTiedToProgram& operator=(const BoxTiedToProgram&) = delete;
};

// The box's process must not start with a lock that a start-up thread held at the fork: the
// start-up is ended first.
static bool showBox(UINT type, const char* caption, const char* text, HWND owner) {
    endStartUp();
    DefaultTerminationSignals interruptible;
    const BoxTiedToProgram tied;
    return SDL_ShowSimpleMessageBox(boxFlags(type), caption, text, ownerWindow(owner)) == 0;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const char* shownText = text != nullptr ? text : "";
    const char* shownCaption = caption != nullptr ? caption : "Error";
    const bool printed = std::fprintf(stderr, "%s\n", boundedErrorLog(shownText).c_str()) > 0;
    const std::string details = failureDetails();
    writeFailureReasons();
    std::fflush(stderr);
    // A long text (a compiler log of thousands of errors) is cut short in the box alone.
    const std::string boxText =
        shortenedMessage(shownText) + (details.empty() ? "" : "\n\n" + details);
    const bool boxed = displayNamed() && showBox(type, shownCaption, boxText.c_str(), owner);
    return printed || boxed ? IDOK : 0;
}
