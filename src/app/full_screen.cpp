// SPDX-License-Identifier: Zlib
#include "app/full_screen.h"

#include "app/app.h"
#include "camera/camera.h"
#include "demo/camera_driving.h"
#include "gfx/device.h"
#include "gfx/scene_resources.h"

// The window as it was before going full screen, taken anew at every switch.
static DWORD savedStyle = 0;
static DWORD savedExStyle = 0;
static RECT savedRect = {};

constexpr UINT RESTYLE_ONLY = SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED | SWP_SHOWWINDOW;

// Moving the window sends WM_SIZE, so the client size is read again afterwards.
static void sizeBackBufferToClientArea(BOOL windowed) {
    presentParams.Windowed = windowed;
    presentParams.BackBufferWidth = static_cast<UINT>(clientWidth);
    presentParams.BackBufferHeight = static_cast<UINT>(clientHeight);
    presentParams.PresentationInterval = presentationInterval();
    presentParams.FullScreen_RefreshRateInHz = 0;
}

// A borderless popup on top of everything, covering the screen.
static void enterFullScreen() {
    savedExStyle = static_cast<DWORD>(GetWindowLongA(windowHandle, GWL_EXSTYLE));
    savedStyle = static_cast<DWORD>(GetWindowLongA(windowHandle, GWL_STYLE));
    GetWindowRect(windowHandle, &savedRect);
    SetWindowLongA(windowHandle, GWL_EXSTYLE, 0);
    SetWindowLongA(windowHandle, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    SetWindowPos(windowHandle, HWND_TOPMOST, 0, 0, 0, 0, RESTYLE_ONLY);
    clientWidth = GetSystemMetrics(SM_CXSCREEN);
    clientHeight = GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(windowHandle, HWND_TOPMOST, 0, 0, clientWidth, clientHeight, SWP_SHOWWINDOW);
    sizeBackBufferToClientArea(FALSE);
}

static void leaveFullScreen() {
    SetWindowLongA(windowHandle, GWL_EXSTYLE, static_cast<LONG>(savedExStyle));
    SetWindowLongA(windowHandle, GWL_STYLE, static_cast<LONG>(savedStyle));
    SetWindowPos(windowHandle, HWND_NOTOPMOST, 0, 0, 0, 0, RESTYLE_ONLY);
    // The outer size for now; WM_SIZE replaces it with the client size during the move.
    clientWidth = savedRect.right - savedRect.left;
    clientHeight = savedRect.bottom - savedRect.top;
    SetWindowPos(windowHandle, HWND_NOTOPMOST, savedRect.left, savedRect.top, clientWidth,
                 clientHeight, SWP_SHOWWINDOW);
    sizeBackBufferToClientArea(TRUE);
}

// A failed reset is left to the main loop's device test; the projection follows the new size
// either way.
static void resetForClientArea() {
    resetDevice();
    camera.perspective(CAMERA_FOVX, static_cast<float>(clientWidth) / clientHeight, CAMERA_ZNEAR,
                       CAMERA_ZFAR);
}

// The multisample choice made for the window is kept in full screen.
void toggleFullScreen() {
    fullScreen = !fullScreen;
    if (fullScreen) {
        enterFullScreen();
    } else {
        leaveFullScreen();
    }
    resetForClientArea();
}

void followClientSize() {
    const bool sized = presentParams.BackBufferWidth == static_cast<UINT>(clientWidth) &&
                       presentParams.BackBufferHeight == static_cast<UINT>(clientHeight);
    if (fullScreen || clientWidth <= 0 || clientHeight <= 0 || sized) {
        return;
    }
    sizeBackBufferToClientArea(TRUE);
    resetForClientArea();
}
