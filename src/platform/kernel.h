// SPDX-License-Identifier: Zlib
#pragma once

// Kernel and GDI services: the high-resolution counter, processor affinity, the system
// version, a stop asked by a signal, and the screen's dots per inch.

#include "platform/types.h"

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// Counts per second, and the counter now. Both always succeed on supported systems.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);

// Milliseconds from the process's start, before its libraries were loaded, to now: the
// benchmark's start-up time. Negative when the system does not say.
double millisecondsSinceProcessStart();

// True once a signal (SIGINT or SIGTERM: Ctrl+C, kill) asked the program to stop, which then
// closes its window as its close button does; false for a close of the user's or the program's.
bool stopSignalled();

HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
// FALSE when the masks cannot be read.
BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask);
// Returns the previous mask, 0 on failure.
DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);
BOOL CloseHandle(HANDLE handle);

// Major version in the lowest byte, minor version in the next.
DWORD GetVersion();

// GetDeviceCaps.
inline constexpr int LOGPIXELSY = 90;

// The device context of a window, or of the whole screen for a null window; null on failure.
HDC GetDC(HWND window);
int GetDeviceCaps(HDC context, int index);
int ReleaseDC(HWND window, HDC context);

// Font creation parameters.
inline constexpr UINT FW_BOLD = 700;
inline constexpr DWORD DEFAULT_CHARSET = 1;
inline constexpr DWORD OUT_DEFAULT_PRECIS = 0;
inline constexpr DWORD ANTIALIASED_QUALITY = 4;
inline constexpr DWORD CLEARTYPE_QUALITY = 5;
inline constexpr DWORD DEFAULT_PITCH = 0;
inline constexpr DWORD FF_DONTCARE = 0;
