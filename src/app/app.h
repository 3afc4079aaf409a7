#pragma once

// The application shell: process entry, the window and its procedure, the message loop and
// the per-frame update.

#include "platform/window.h"

extern HWND windowHandle;
extern int clientWidth;
extern int clientHeight;
extern bool windowActive;
extern bool fullScreen;

// Returns the process exit status: 0 after a normal close, 1 after a failed start-up.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPCSTR commandLine, int showCommand);
LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND createAppWindow(const WNDCLASSEXA& windowClass);
void pinMainThread();
bool init();
void updateFrame(float elapsedTimeSec);
