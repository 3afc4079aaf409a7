// SPDX-License-Identifier: Zlib
// The window and its messages on a real X display, driven by real X input.

#include <signal.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "native_window.h"

static std::string xwininfo(unsigned long id) {
    const std::string command = "xwininfo -id " + std::to_string(id) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (pipe != nullptr && std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        output += buffer;
    }
    if (pipe != nullptr) {
        pclose(pipe);
    }
    return output;
}

static int xwininfoField(const std::string& info, const std::string& field) {
    const std::size_t at = info.find(field);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + field.size());
}

TEST_F(NativeWindowTest, CreationSendsCreateThenTheWindowShowsCentredWithHalfTheScreen) {
    ASSERT_FALSE(receivedMessages().empty());
    EXPECT_EQ(receivedMessages().front().message, WM_CREATE);
    const unsigned long id = x11Window(sdlWindow());
    EXPECT_NE(xwininfo(id).find("IsUnMapped"), std::string::npos) << "visible before ShowWindow";
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE), 0);

    // MoveWindow told the window procedure the new client size before it returned.
    const ReceivedMessage* size = lastReceived(WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(size->lParam)), screenWidth / 2);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(size->lParam)), screenHeight / 2);

    showAndActivate();
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, screenWidth / 2);
    EXPECT_EQ(client.bottom, screenHeight / 2);
    EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE), 0);
    EXPECT_EQ(GetForegroundWindow(), window);

    const std::string info = xwininfo(id);
    EXPECT_NE(info.find("IsViewable"), std::string::npos) << info;
    EXPECT_EQ(xwininfoField(info, "Absolute upper-left X:"), (screenWidth - screenWidth / 2) / 2);
    EXPECT_EQ(xwininfoField(info, "Absolute upper-left Y:"), (screenHeight - screenHeight / 2) / 2);
    EXPECT_EQ(xwininfoField(info, "Width:"), screenWidth / 2);
    EXPECT_EQ(xwininfoField(info, "Height:"), screenHeight / 2);
}

TEST_F(NativeWindowTest, RealXEventsArriveAsSizeActivateAndCharMessages) {
    showAndActivate();
    const std::string id = std::to_string(x11Window(sdlWindow()));

    receivedMessages().clear();
    xdotool("type --delay 20 'aZ'");
    ASSERT_TRUE(pumpUntil([] { return received(WM_CHAR, 'a') && received(WM_CHAR, 'Z'); }));

    xdotool("windowsize --sync " + id + " 400 300");
    ASSERT_TRUE(pumpUntil([] {
        const ReceivedMessage* size = lastReceived(WM_SIZE);
        return size != nullptr && size->lParam == ((300 << 16) | 400);
    }));

    FocusThief thief;
    thief.takeFocus();
    ASSERT_TRUE(pumpUntil([] { return received(WM_ACTIVATE, WA_INACTIVE); }));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    receivedMessages().clear();
    giveFocusTo(sdlWindow());
    ASSERT_TRUE(pumpUntil([] { return received(WM_ACTIVATE, WA_ACTIVE); }));
}

TEST_F(NativeWindowTest, InterruptClosesTheWindowLikeItsCloseButton) {
    showAndActivate();
    receivedMessages().clear();
    raise(SIGINT);
    bool quit = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!quit && std::chrono::steady_clock::now() < deadline) {
        quit = drainMessages();
    }
    ASSERT_TRUE(quit);
    ASSERT_GE(receivedMessages().size(), 2u);
    EXPECT_EQ(receivedMessages()[0].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(receivedMessages()[1].message, static_cast<UINT>(WM_DESTROY));
    EXPECT_FALSE(GetClientRect(window, nullptr));
    EXPECT_EQ(ShowWindow(window, SW_SHOW), FALSE) << "a destroyed window still answers";
}

TEST_F(NativeWindowTest, QuitComesAfterTheMessagesPostedBeforeIt) {
    drainMessages();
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

static double threadSeconds() {
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

static double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST_F(NativeWindowTest, WaitMessageSleepsUntilAnEventArrives) {
    showAndActivate();
    pumpFor(std::chrono::milliseconds(200));  // let the start-up events settle
    receivedMessages().clear();
    ASSERT_EQ(std::system("(sleep 0.4; xdotool type q) >/dev/null 2>&1 &"), 0);
    const double wallBefore = wallSeconds();
    const double processorBefore = threadSeconds();
    while (!received(WM_CHAR, 'q') && wallSeconds() - wallBefore < 5.0) {
        ASSERT_TRUE(WaitMessage());
        drainMessages();
    }
    const double waited = wallSeconds() - wallBefore;
    const double used = threadSeconds() - processorBefore;
    ASSERT_TRUE(received(WM_CHAR, 'q'));
    EXPECT_GT(waited, 0.3);
    EXPECT_LT(used, 0.1 * waited) << "waiting used the processor";
}

TEST_F(NativeWindowTest, StylesAndTopmostChangeWithSetWindowPosAndComeBack) {
    showAndActivate();
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    RECT saved;
    ASSERT_TRUE(GetWindowRect(window, &saved));

    SetWindowLongA(window, GWL_EXSTYLE, 0);
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    EXPECT_NE(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_NE(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_ALWAYS_ON_TOP, 0u);
    receivedMessages().clear();
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 640, 360, SWP_SHOWWINDOW);
    const ReceivedMessage* size = lastReceived(WM_SIZE);
    ASSERT_NE(size, nullptr) << "the size change was not told before SetWindowPos returned";
    EXPECT_EQ(size->lParam, (360 << 16) | 640);

    SetWindowLongA(window, GWL_EXSTYLE, exStyle);
    SetWindowLongA(window, GWL_STYLE, style);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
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
    EXPECT_EQ(LoadIconA(nullptr, reinterpret_cast<LPCSTR>(1)), nullptr);
}
