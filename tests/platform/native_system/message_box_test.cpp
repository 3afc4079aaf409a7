// SPDX-License-Identifier: Zlib
// A start-up error box waits for its button; an interrupt from the terminal or a request to
// terminate must still end the program, box and all.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/window.h"

// Last: X11's headers define macros that clash with names in the others.
#include <X11/Xutil.h>

namespace {

constexpr const char* BOX_CAPTION = "Vantorel signal test";

// In a process group of its own, as a program started from a shell is: the backend runs
// (SDL's signal handlers with it) and the box waits.
[[noreturn]] void showBoxInChild() {
    setpgid(0, 0);
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = 48;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "D3D9WindowClass";
    if (RegisterClassExA(&windowClass) == 0) {
        _exit(2);
    }
    MessageBoxA(nullptr, "Application initialization failed!", BOX_CAPTION, MB_OK | MB_ICONERROR);
    _exit(0);
}

bool titled(Display* display, Window window, const char* title) {
    XTextProperty name = {};
    const bool same = XGetWMName(display, window, &name) != 0 && name.value != nullptr &&
                      std::strcmp(reinterpret_cast<const char*>(name.value), title) == 0;
    XFree(name.value);
    return same;
}

bool showsWindowTitled(Display* display, Window parent, const char* title) {
    Window root = 0;
    Window grandparent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &grandparent, &children, &count) == 0) {
        return false;
    }
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        found =
            titled(display, children[i], title) || showsWindowTitled(display, children[i], title);
    }
    XFree(children);
    return found;
}

bool boxShowsWithin10Seconds() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        shown = showsWindowTitled(display, DefaultRootWindow(display), BOX_CAPTION);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(display);
    return shown;
}

// The wait status once the process has ended, or -1 when it is still running after 5 s.
int statusWithin5Seconds(pid_t process) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(process, &status, WNOHANG) == process) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

}  // namespace

TEST(ErrorBox, AnInterruptOrATerminationEndsTheProgramWhileTheBoxWaits) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display != nullptr && *display != '\0') << "this test needs an X display";
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            showBoxInChild();
        }
        setpgid(child, child);
        const bool shown = boxShowsWithin10Seconds();
        EXPECT_TRUE(shown) << "the box never appeared";
        // To the whole group, as a terminal sends Ctrl+C: the program and the box's process.
        kill(-child, signal);
        const int status = statusWithin5Seconds(child);
        if (status == -1) {
            kill(-child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << "the program still waited for its box";
    }
}
