// SPDX-License-Identifier: Zlib
// Kernel and GDI services over Linux: the monotonic clock, thread affinity and the desktop's
// dots per inch.

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <SDL.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/journal/hooks.h"
#include "platform/kernel.h"
#include "platform/native/backend.h"
#include "platform/native/desktop_scale.h"

// The pseudo-handles of the system: they always mean the calling process and thread.
static const HANDLE CURRENT_PROCESS = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
static const HANDLE CURRENT_THREAD = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));

static constexpr int MASK_BITS = 8 * sizeof(DWORD_PTR);

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) {
        return FALSE;
    }
    frequency->QuadPart = journal::frequency(1'000'000'000);
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
    timespec now = {};
    if (counter == nullptr || clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return FALSE;
    }
    counter->QuadPart =
        journal::counter(static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
    return TRUE;
}

// The kernel gives the process's start in clock ticks since boot: field 22 of its stat line,
// counted from the process id, after the command's name in parentheses (which may itself hold
// spaces and parentheses).
double millisecondsSinceProcessStart() {
    constexpr int FIELDS_BEFORE_START_AFTER_NAME = 19;
    std::ifstream file("/proc/self/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string skipped;
    for (int field = 0; field < FIELDS_BEFORE_START_AFTER_NAME; ++field) {
        fields >> skipped;
    }
    double startTicks = 0;
    timespec now = {};
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!(fields >> startTicks) || ticksPerSecond <= 0 ||
        clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return -1;
    }
    const double nowSeconds =
        static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    return (nowSeconds - startTicks / static_cast<double>(ticksPerSecond)) * 1000.0;
}

HANDLE GetCurrentProcess() {
    return CURRENT_PROCESS;
}
HANDLE GetCurrentThread() {
    return CURRENT_THREAD;
}

// Processors beyond the mask's width cannot be named by it and are left out.
static DWORD_PTR maskOf(const cpu_set_t& set) {
    DWORD_PTR mask = 0;
    for (int cpu = 0; cpu < MASK_BITS; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            mask |= DWORD_PTR{1} << cpu;
        }
    }
    return mask;
}

static cpu_set_t setOf(DWORD_PTR mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < MASK_BITS; ++cpu) {
        if ((mask & (DWORD_PTR{1} << cpu)) != 0) {
            CPU_SET(cpu, &set);
        }
    }
    return set;
}

static DWORD_PTR systemMaskNow() {
    const long processors = sysconf(_SC_NPROCESSORS_CONF);
    if (processors <= 0) {
        return 0;
    }
    if (processors >= MASK_BITS) {
        return ~DWORD_PTR{0};
    }
    return (DWORD_PTR{1} << processors) - 1;
}

BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask) {
    cpu_set_t set;
    if (process != CURRENT_PROCESS || processMask == nullptr || systemMask == nullptr ||
        sched_getaffinity(getpid(), sizeof(set), &set) != 0) {
        return FALSE;
    }
    *processMask = maskOf(set);
    *systemMask = systemMaskNow();
    return TRUE;
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
    cpu_set_t previous;
    if (thread != CURRENT_THREAD || mask == 0 ||
        pthread_getaffinity_np(pthread_self(), sizeof(previous), &previous) != 0) {
        return 0;
    }
    const cpu_set_t wanted = setOf(mask);
    if (pthread_setaffinity_np(pthread_self(), sizeof(wanted), &wanted) != 0) {
        return 0;
    }
    return maskOf(previous);
}

// Only the pseudo-handles are ever handed out, and closing them is allowed and does nothing.
BOOL CloseHandle(HANDLE handle) {
    return handle == CURRENT_PROCESS || handle == CURRENT_THREAD ? TRUE : FALSE;
}

DWORD GetVersion() {
    return 10;
}

// The first display stands for the screen, and for a window SDL cannot place.
int NativeBackend::dotsPerInch(bool ofWindow) {
    const int display =
        ofWindow && window.sdlWindow != nullptr ? SDL_GetWindowDisplayIndex(window.sdlWindow) : 0;
    return desktopDotsPerInch(display >= 0 ? display : 0, window.sdlWindow);
}
