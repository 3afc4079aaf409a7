// SPDX-License-Identifier: Zlib
// Kernel and GDI services in the page: the browser's high-resolution clock, one processor
// (the page's program runs on one thread), and the CSS pixel's 96 dots per inch times the
// page's pixel ratio.

#include <emscripten.h>

#include <array>
#include <cmath>

#include "platform/journal/hooks.h"
#include "platform/kernel.h"
#include "platform/web/backend.h"

// The pseudo-handles of the system: they always mean the calling process and thread.
static const HANDLE CURRENT_PROCESS = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
static const HANDLE CURRENT_THREAD = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));
static constexpr DWORD_PTR ONLY_PROCESSOR = 1;
// CSS defines its pixel at 96 per inch, whatever the screen.
static constexpr int CSS_DPI = 96;
// The pixel ratios text is drawn at: the build bakes the overlay font's glyph atlas for each
// (build_web in scripts/common.sh lists their dots per inch).
static constexpr std::array<double, 7> TEXT_RATIOS = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// Microseconds: the browser's clock has milliseconds with a fraction.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) {
        return FALSE;
    }
    frequency->QuadPart = journal::frequency(1'000'000);
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
    if (counter == nullptr) {
        return FALSE;
    }
    counter->QuadPart =
        journal::counter(static_cast<std::int64_t>(std::llround(emscripten_get_now() * 1000.0)));
    return TRUE;
}

// The browser's clock counts from the page's start.
double millisecondsSinceProcessStart() {
    return emscripten_get_now();
}

// A page is closed, never signalled.
bool stopSignalled() {
    return false;
}

HANDLE GetCurrentProcess() {
    return CURRENT_PROCESS;
}

HANDLE GetCurrentThread() {
    return CURRENT_THREAD;
}

BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask) {
    if (process != CURRENT_PROCESS || processMask == nullptr || systemMask == nullptr) {
        return FALSE;
    }
    *processMask = ONLY_PROCESSOR;
    *systemMask = ONLY_PROCESSOR;
    return TRUE;
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
    return thread == CURRENT_THREAD && (mask & ONLY_PROCESSOR) != 0 ? ONLY_PROCESSOR : 0;
}

BOOL CloseHandle(HANDLE handle) {
    return handle == CURRENT_PROCESS || handle == CURRENT_THREAD ? TRUE : FALSE;
}

DWORD GetVersion() {
    return 10;
}

// Text in device pixels grows with the ratio, as the desktop's does with its scale; the
// nearest ratio the page has an atlas for stands for the page's.
int WebBackend::dotsPerInch(bool) {
    const double ratio = pixelRatio();
    double nearest = TEXT_RATIOS[0];
    for (const double step : TEXT_RATIOS) {
        if (std::abs(step - ratio) < std::abs(nearest - ratio)) {
            nearest = step;
        }
    }
    return static_cast<int>(std::lround(CSS_DPI * nearest));
}
