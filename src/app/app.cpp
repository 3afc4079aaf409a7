// SPDX-License-Identifier: Zlib
#include "app/app.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

#include "app/benchmark_run.h"
#include "app/full_screen.h"
#include "app/remembered_settings.h"
#include "demo/camera_driving.h"
#include "demo/key_commands.h"
#include "gfx/device.h"
#include "gfx/scene_resources.h"
#include "input/gamepad.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "options/options.h"
#include "platform/kernel.h"
#include "render/scene_drawing.h"
#include "timing/frame_pacer.h"
#include "timing/frame_timer.h"

HWND windowHandle = nullptr;
int clientWidth = 0;
int clientHeight = 0;
bool windowActive = false;
bool fullScreen = false;

constexpr LPCSTR WINDOW_CLASS_NAME = "D3D9WindowClass";
constexpr LPCSTR WINDOW_CAPTION = "Vantorel";
// A caption with system menu and minimise box, but no sizing border or maximise box: the
// window keeps the size it is given.
constexpr DWORD WINDOW_STYLE =
    WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD WINDOW_EX_STYLE = WS_EX_OVERLAPPEDWINDOW;
constexpr LPCSTR ERROR_CAPTION = "Error";

// Whatever started the program learns from the status whether it came up at all.
constexpr int STARTUP_FAILED = 1;

static WNDCLASSEXA describeWindowClass(HINSTANCE instance) {
    return {
        .cbSize = sizeof(WNDCLASSEXA),
        .style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW,
        .lpfnWndProc = windowProc,
        .cbClsExtra = 0,
        .cbWndExtra = 0,
        .hInstance = instance,
        .hIcon = LoadIconA(nullptr, IDI_APPLICATION),
        .hCursor = LoadCursorA(nullptr, IDC_ARROW),
        .hbrBackground = nullptr,
        .lpszMenuName = nullptr,
        .lpszClassName = WINDOW_CLASS_NAME,
        .hIconSm = nullptr,
    };
}

// Half the screen in each direction, or the size the user asked for within the screen,
// centred; integer arithmetic truncates odd sizes.
static RECT centredClientRect(int screenWidth, int screenHeight) {
    const bool asked = programOptions.windowWidth > 0 && programOptions.windowHeight > 0;
    const int width = asked ? std::min(programOptions.windowWidth, screenWidth) : screenWidth / 2;
    const int height =
        asked ? std::min(programOptions.windowHeight, screenHeight) : screenHeight / 2;
    const int left = (screenWidth - width) / 2;
    const int top = (screenHeight - height) / 2;
    return {left, top, left + width, top + height};
}

HWND createAppWindow(const WNDCLASSEXA& windowClass) {
    HWND window =
        CreateWindowExA(WINDOW_EX_STYLE, windowClass.lpszClassName, WINDOW_CAPTION, WINDOW_STYLE, 0,
                        0, 0, 0, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) {
        return nullptr;
    }
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT outer = centredClientRect(screenWidth, screenHeight);
    AdjustWindowRectEx(&outer, WINDOW_STYLE, FALSE, WINDOW_EX_STYLE);
    MoveWindow(window, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
               TRUE);
    RECT client = {};
    GetClientRect(window, &client);
    clientWidth = client.right - client.left;
    clientHeight = client.bottom - client.top;
    return window;
}

// One thread on one processor, the lowest the process may use.
void pinMainThread() {
    HANDLE process = GetCurrentProcess();
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (!GetProcessAffinityMask(process, &processMask, &systemMask)) {
        return;
    }
    if (processMask != 0) {
        const DWORD_PTR lowestProcessor = processMask & (~processMask + 1);
        HANDLE thread = GetCurrentThread();
        if (thread != INVALID_HANDLE_VALUE) {
            SetThreadAffinityMask(thread, lowestProcessor);
            CloseHandle(thread);
        }
    }
    CloseHandle(process);
}

// The window is still hidden, so the box has no owner.
static void showStartupError(const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), ERROR_CAPTION, MB_OK | MB_ICONERROR);
}

// What was created before a failure is left for cleanup.
bool init() {
    if (!initD3D()) {
        showStartupError("Direct3D initialization failed!");
        return false;
    }
    try {
        initApplication();
        return true;
    } catch (const std::exception& error) {
        showStartupError(std::string("Application initialization failed!\n\n") + error.what());
        return false;
    }
}

void updateFrame(float elapsedTimeSec) {
    Keyboard::instance().update();
    Mouse::instance().update();
    Gamepad::instance().update();
    processKeys();
    updateFrameRate(elapsedTimeSec);
    updateCamera(elapsedTimeSec);
    updateEffect();
}

// A lost device still draws; one that waits for a reset draws only once the reset succeeds.
static bool deviceCanDraw() {
    if (device->TestCooperativeLevel() != D3DERR_DEVICENOTRESET) {
        return true;
    }
    return resetDevice();
}

void runFrame() {
    const float elapsedTimeSec = getElapsedTimeInSeconds();
    updateFrame(elapsedTimeSec);
    if (deviceCanDraw()) {
        renderFrame();
    }
}

bool dispatchMessages(int& exitStatus) {
    MSG message = {};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            exitStatus = static_cast<int>(message.wParam);
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return true;
}

// With a cap on the frame rate, sleeps until the next frame's time.
static void keepToFrameRateCap() {
    if (programOptions.maxFramesPerSecond > 0) {
        static FramePacer pacer(programOptions.maxFramesPerSecond);
        waitForNextFrame(pacer);
    }
}

// Runs until the quit message and returns its exit code. Frames run back to back while the
// window is active (or as the frame-rate cap lets them); otherwise the thread sleeps until
// the next message.
static int runMessageLoop() {
    int exitStatus = 0;
    while (dispatchMessages(exitStatus)) {
        if (windowActive) {
            runFrame();
            countBenchmarkFrame();
            keepToFrameRateCap();
        } else {
            WaitMessage();
        }
        saveChangedSettings(std::chrono::steady_clock::now());
    }
    saveSettingsAtExit();
    return exitStatus;
}

// A minimised window reports a non-zero high word, which leaves the state as it was.
static void trackActivation(HWND window, WPARAM state) {
    if (state == WA_INACTIVE) {
        if (fullScreen) {
            ShowWindow(window, SW_MINIMIZE);
        }
        windowActive = false;
    } else if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
        windowActive = true;
    }
}

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Keyboard& keyboard = Keyboard::instance();
    switch (message) {
        case WM_CHAR:
            keyboard.setLastChar(static_cast<char>(wParam & 0xFF));
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            // Only recorded: the device and the projection follow the size elsewhere.
            clientWidth = LOWORD(static_cast<std::uintptr_t>(lParam));
            clientHeight = HIWORD(static_cast<std::uintptr_t>(lParam));
            break;
        case WM_ACTIVATE:
            trackActivation(window, wParam);
            break;
        case WM_EXITSIZEMOVE:
            followClientSize();
            break;
        case WM_DPICHANGED:
            remakeFont();
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void shutDownProgram(HINSTANCE instance) {
    cleanup();
    UnregisterClassA(WINDOW_CLASS_NAME, instance);
}

// The window stays hidden while the device and the scene are built, and while a start-up
// error is shown. A window that cannot be made leaves the class registered. Asked to start in
// full screen, it switches once shown, as Alt+Enter would; the remembered settings come last,
// so that the state they are compared with later is the one the user sees first.
bool startProgram(HINSTANCE instance, int showCommand) {
    // The textures' files are decoded while the window and the device are made, on threads
    // started before the main thread is pinned to one processor.
    readTexturesAhead();
    const WNDCLASSEXA windowClass = describeWindowClass(instance);
    if (!RegisterClassExA(&windowClass)) {
        return false;
    }
    windowHandle = createAppWindow(windowClass);
    if (!windowHandle) {
        return false;
    }
    pinMainThread();
    enableVerticalSync = programOptions.verticalSync;
    if (!init()) {
        shutDownProgram(instance);
        return false;
    }
    ShowWindow(windowHandle, showCommand);
    UpdateWindow(windowHandle);
    if (programOptions.fullScreen) {
        toggleFullScreen();
    }
    applyRememberedSettings();
    return true;
}

int WinMain(HINSTANCE instance, HINSTANCE, LPCSTR, int showCommand) {
    if (!startProgram(instance, showCommand)) {
        return STARTUP_FAILED;
    }
    const int exitStatus = runMessageLoop();
    shutDownProgram(instance);
    return exitStatus;
}
