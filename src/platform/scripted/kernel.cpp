// SPDX-License-Identifier: Zlib
// The clock, processor affinity, version and screen context, as the script sets them.

#include "platform/kernel.h"
#include "platform/journal/hooks.h"
#include "platform/scripted/record.h"

using namespace scripted;

namespace {

// Answers the clock, process, affinity, version and screen context calls from fields of the shared
// Script. Handles are fixed values compared by identity, so the log can print them by name. Both
// counter calls pass the script's number through a journal hook before the caller gets it, and a
// thread mask that is set stays in the script for the next call to report.
const HANDLE theProcess = fakeHandle<HANDLE>(0x2000);
const HANDLE theThread = fakeHandle<HANDLE>(0x3000);
const HDC theScreenContext = fakeHandle<HDC>(0x4000);

std::string handleName(HANDLE handle) {
    if (handle == theProcess) {
        return "process";
    }
    return handle == theThread ? "thread" : hex(reinterpret_cast<std::uintptr_t>(handle));
}

}  // namespace

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    record("QueryPerformanceFrequency", {});
    frequency->QuadPart = journal::frequency(script().counterFrequency);
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
    record("QueryPerformanceCounter", {});
    Script& s = script();
    // A queued value also becomes the base for later steps: with 100 queued and a step of 10,
    // three reads give 100, 110, 120. With nothing queued the step is added before the first read,
    // so that read gives 10, not 0.
    if (!s.counterValues.empty()) {
        s.counter = s.counterValues.front();
        s.counterValues.pop_front();
    } else {
        s.counter += s.counterStep;
    }
    counter->QuadPart = journal::counter(s.counter);
    return TRUE;
}

double millisecondsSinceProcessStart() {
    record("millisecondsSinceProcessStart", {});
    return script().processAgeMs;
}

bool stopSignalled() {
    // Not recorded, so polling it adds no lines to the log.
    return script().stopSignalled;
}

HANDLE GetCurrentProcess() {
    record("GetCurrentProcess", {});
    return theProcess;
}

HANDLE GetCurrentThread() {
    return FAILED(record("GetCurrentThread", {})) ? INVALID_HANDLE_VALUE : theThread;
}

BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask) {
    if (FAILED(record("GetProcessAffinityMask", {handleName(process)}))) {
        return FALSE;
    }
    *processMask = script().processAffinityMask;
    *systemMask = script().systemAffinityMask;
    return TRUE;
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
    if (FAILED(record("SetThreadAffinityMask", {handleName(thread), hex(mask)}))) {
        return 0;
    }
    Script& s = script();
    // A thread mask of 0 means none was set yet, so the process mask counts as the previous one.
    // With the default 0xC, setting 0x4 returns 0xC, and setting 0x8 next returns 0x4.
    const DWORD_PTR previous =
        s.threadAffinityMask != 0 ? s.threadAffinityMask : s.processAffinityMask;
    s.threadAffinityMask = mask;
    return previous;
}

BOOL CloseHandle(HANDLE handle) {
    return SUCCEEDED(record("CloseHandle", {handleName(handle)}));
}

DWORD GetVersion() {
    record("GetVersion", {});
    return script().version;
}

HDC GetDC(HWND window) {
    return FAILED(record("GetDC", {nameOfWindow(window)})) ? nullptr : theScreenContext;
}

int GetDeviceCaps(HDC context, int index) {
    record("GetDeviceCaps", {context == theScreenContext ? "dc" : "null", num(index)});
    return index == LOGPIXELSY ? script().dpi : 0;
}

int ReleaseDC(HWND window, HDC context) {
    return SUCCEEDED(
        record("ReleaseDC", {nameOfWindow(window), context == theScreenContext ? "dc" : "null"}));
}
