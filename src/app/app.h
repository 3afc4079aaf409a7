// SPDX-License-Identifier: Zlib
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

// WinMain's steps, for whatever else runs the program as the program does (the frame-rate
// harness). startProgram registers the window class, creates the window, pins the thread,
// builds the device and the scene and shows the window; on false the start-up has failed and
// released what it made (a window that cannot be made leaves the class registered).
bool startProgram(HINSTANCE instance, int showCommand);
// Dispatches the pending messages; false once the quit message comes, with its exit code in
// exitStatus.
bool dispatchMessages(int& exitStatus);
// One frame of the active window: timing, update, device test and drawing.
void runFrame();
// Releases the graphics objects and unregisters the window class.
void shutDownProgram(HINSTANCE instance);
