// SPDX-License-Identifier: Zlib
// The window and its messages on a real X display, driven by real X input.

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "native_window.h"

// These tests cause window events through typed keys, resizing, focus changes, a signal and direct
// calls, then compare the messages the window procedure received with the state that the Win32
// calls, SDL and the X server report. Input from outside arrives some time later, so it is pumped
// for until the expected message shows or the wait gives up. The record of messages is shared by
// all steps of a test, so it is cleared before a step whose messages an earlier one could already
// have left there.
TEST_F(NativeWindowTest, CreationSendsCreateThenTheWindowShowsCentredWithHalfTheScreen) {
    ASSERT_FALSE(receivedMessages().empty());
    EXPECT_EQ(receivedMessages().front().message, WM_CREATE);
    const unsigned long id = x11Window(sdlWindow());
    XDisplay x;
    EXPECT_FALSE(x.isViewable(id)) << "visible before ShowWindow";
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE), 0);

    // MoveWindow told the window procedure the new client size before it returned.
    const ReceivedMessage* size = lastReceived(WM_SIZE);
    ASSERT_NE(size, nullptr);
    // WM_SIZE packs the client width into the low word of lParam and the height into the high
    // word.
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(size->lParam)), screenWidth / 2);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(size->lParam)), screenHeight / 2);

    showAndActivate();
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, screenWidth / 2);
    EXPECT_EQ(client.bottom, screenHeight / 2);
    EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE), 0);
    EXPECT_EQ(GetForegroundWindow(), window);

    EXPECT_TRUE(x.isViewable(id));
    // What the window leaves free is split evenly on both sides: on a screen 1280 wide the window
    // takes 640, and its left edge is at (1280 - 640) / 2 = 320.
    const Rect centred = {(screenWidth - screenWidth / 2) / 2,
                          (screenHeight - screenHeight / 2) / 2, screenWidth / 2, screenHeight / 2};
    const std::optional<Rect> area = x.windowArea(id);
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, centred) << describe(*area);
}

TEST_F(NativeWindowTest, RealXEventsArriveAsSizeActivateAndCharMessages) {
    showAndActivate();
    const std::string id = std::to_string(x11Window(sdlWindow()));

    receivedMessages().clear();
    // The capital Z needs Shift held, so this covers a shifted key as well as a plain one.
    xdotool({"type", "--delay", "20", "aZ"});
    ASSERT_TRUE(pumpUntil("the characters a and Z",
                          [] { return received(WM_CHAR, 'a') && received(WM_CHAR, 'Z'); }));

    xdotool({"windowsize", "--sync", id, "400", "300"});
    ASSERT_TRUE(pumpUntil("the size 400 x 300", [] {
        const ReceivedMessage* size = lastReceived(WM_SIZE);
        // The height 300 in the high word and the width 400 in the low word make 300 * 65536 + 400
        // = 19661200.
        return size != nullptr && size->lParam == ((300 << 16) | 400);
    }));

    FocusThief thief;
    thief.takeFocus();
    ASSERT_TRUE(pumpUntil("the focus's loss", [] { return received(WM_ACTIVATE, WA_INACTIVE); }));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    // Without this an activation recorded earlier would satisfy the wait for the focus's return at
    // once.
    receivedMessages().clear();
    giveFocusTo(sdlWindow());
    ASSERT_TRUE(pumpUntil("the focus's return", [] { return received(WM_ACTIVATE, WA_ACTIVE); }));
}

TEST_F(NativeWindowTest, InterruptClosesTheWindowLikeItsCloseButton) {
    showAndActivate();
    receivedMessages().clear();
    // raise returns only after the signal's handler has run in this thread, so the request to
    // close is already made when the pumping starts.
    raise(SIGINT);
    ASSERT_TRUE(waitFor("WM_QUIT", drainMessages));
    // The two indexed reads below need at least two messages, so a shorter record must end the
    // test here.
    ASSERT_GE(receivedMessages().size(), 2u);
    EXPECT_EQ(receivedMessages()[0].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(receivedMessages()[1].message, static_cast<UINT>(WM_DESTROY));
    EXPECT_FALSE(GetClientRect(window, nullptr));
    EXPECT_EQ(ShowWindow(window, SW_SHOW), FALSE) << "a destroyed window still answers";
}

TEST_F(NativeWindowTest, QuitComesAfterTheMessagesPostedBeforeIt) {
    // Messages left from the window's creation would otherwise come out ahead of the two this test
    // queues.
    drainMessages();
    // The quit is asked for first and the close posted second, yet the close must come out first:
    // WM_QUIT is held back until no posted message is left. Its wParam carries the exit code, here
    // 3, and it comes out only once.
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_CLOSE));
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

// A thread's processor time, read from any thread.
static double processorSecondsOf(pthread_t thread) {
    clockid_t clock = {};
    timespec now = {};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &now) != 0) {
        return -1.0;
    }
    // Whole seconds and billionths are joined: 2 s and 500000000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The steady clock cannot be set back while a test runs. Its zero point means nothing, so only
// differences between two readings are of use.
static double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The scheduler's state of a thread of this process: 'R' running, 'S' asleep, ...
static char threadState(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // The line reads like "123 (name) S 1 ...", and the name may itself hold a bracket and a
    // space. Only numbers follow the state, so the last ") " is the one that ends the name, and
    // the state stands two characters after its start. A file that could not be read gives '?'.
    const std::size_t nameEnd = text.rfind(") ");
    return nameEnd == std::string::npos ? '?' : text[nameEnd + 2];
}

TEST_F(NativeWindowTest, WaitMessageSleepsUntilAnEventArrives) {
    showAndActivate();
    drainMessages();
    receivedMessages().clear();
    // Once this thread is seen asleep inside WaitMessage with nothing left to read, its
    // processor time is watched for a tenth of a second, long against a scheduler tick, so that
    // a wait that polls would show; then a typed key must wake it.
    const pid_t waiter = gettid();
    const pthread_t waiterThread = pthread_self();
    // The flags are atomic because both threads use them while they run. The two plain numbers
    // below are written by the typist alone and read only after the join.
    std::atomic<bool> waiting = false;
    std::atomic<bool> sawItAsleep = false;
    std::atomic<bool> typingFailed = false;
    double watched = 0;
    double used = 0;
    std::thread typist([&] {
        sawItAsleep = static_cast<bool>(waitFor(
            "the waiting thread asleep", [&] { return waiting && threadState(waiter) == 'S'; }));
        const double wallBefore = wallSeconds();
        const double processorBefore = processorSecondsOf(waiterThread);
        waitFor("a tenth of a second of waiting",
                [&] { return wallSeconds() - wallBefore >= 0.1; });
        watched = wallSeconds() - wallBefore;
        used = processorSecondsOf(waiterThread) - processorBefore;
        // The failure is handed over in a flag, since a fatal assertion in this thread would
        // return from the lambda only and leave the main thread waiting.
        if (!xdotool("", {"type", "q"})) {
            // Wakes the wait below, which would otherwise wait for ever.
            typingFailed = true;
            SDL_Event wake = {};
            wake.type = SDL_USEREVENT;
            SDL_PushEvent(&wake);
        }
    });
    bool woke = true;
    // WaitMessage returns for any event, not just the typed key, so the loop drains and waits
    // again until the q has come, the wait fails or the typing has failed.
    while (!received(WM_CHAR, 'q') && woke && !typingFailed) {
        waiting = true;
        woke = WaitMessage();
        drainMessages();
    }
    // The join has to come before the assertions: one that returned early would destroy a thread
    // still joinable, which ends the whole program.
    typist.join();
    ASSERT_FALSE(typingFailed) << "xdotool could not type";
    ASSERT_TRUE(woke);
    ASSERT_TRUE(sawItAsleep);
    ASSERT_TRUE(received(WM_CHAR, 'q'));
    EXPECT_GE(used, 0.0) << "the waiting thread's processor time could not be read";
    // Over a watch of 0.1 s this allows under 0.01 s of processor time, while a busy loop would
    // take nearly all of it.
    EXPECT_LT(used, 0.1 * watched)
        << "waiting used " << used << " s of processor in " << watched << " s";
}

TEST_F(NativeWindowTest, StylesAndTopmostChangeWithSetWindowPosAndComeBack) {
    showAndActivate();
    // Both style words are kept as they were, so that the way back can be checked for exact
    // equality.
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    RECT saved;
    ASSERT_TRUE(GetWindowRect(window, &saved));

    changeStyles(static_cast<LONG>(WS_POPUP), 0, HWND_TOPMOST);
    EXPECT_NE(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_NE(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_ALWAYS_ON_TOP, 0u);
    // Only a WM_SIZE sent during the next call may count, as nothing is pumped between that call
    // and the check.
    receivedMessages().clear();
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 640, 360, SWP_SHOWWINDOW);
    const ReceivedMessage* size = lastReceived(WM_SIZE);
    ASSERT_NE(size, nullptr) << "the size change was not told before SetWindowPos returned";
    EXPECT_EQ(size->lParam, (360 << 16) | 640);

    changeStyles(style, exStyle, HWND_NOTOPMOST);
    // The saved rectangle holds edges, while SetWindowPos takes a width and a height, hence the
    // differences.
    SetWindowPos(window, HWND_NOTOPMOST, saved.left, saved.top, saved.right - saved.left,
                 saved.bottom - saved.top, SWP_SHOWWINDOW);
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), style);
    EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE), exStyle);
    EXPECT_EQ(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_EQ(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_ALWAYS_ON_TOP, 0u);
    RECT restored;
    ASSERT_TRUE(GetWindowRect(window, &restored));
    EXPECT_EQ(restored.left, saved.left);
    EXPECT_EQ(restored.top, saved.top);
    EXPECT_EQ(restored.right, saved.right);
    EXPECT_EQ(restored.bottom, saved.bottom);
}

TEST(NativeWindowClass, SystemIconCursorAndModuleAreThereOtherNamesAreNot) {
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(GetModuleHandleA("user32.dll"), nullptr);
    // Icon names can be small numbers cast to pointers, so 1 is an unknown resource number here
    // and must not be read as the address of a string.
    EXPECT_EQ(LoadIconA(nullptr, reinterpret_cast<LPCSTR>(1)), nullptr);
}
