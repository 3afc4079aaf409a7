// SPDX-License-Identifier: Zlib
#include "platform/common/message_queue.h"

// Keeps posted messages in arrival order and hands out the first that passes a window and range
// filter, with a quit request held as a flag beside them. A range of 0 to 0 lets every message
// number through, and a null window lets every window's messages through.
static bool passesFilter(const MSG& message, HWND window, UINT filterMin, UINT filterMax) {
    if (window != nullptr && message.hwnd != window) {
        return false;
    }
    return (filterMin == 0 && filterMax == 0) ||
           (message.message >= filterMin && message.message <= filterMax);
}

void MessageQueue::post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD time) {
    MSG entry = {};
    entry.hwnd = window;
    entry.message = message;
    entry.wParam = wParam;
    entry.lParam = lParam;
    entry.time = time;
    posted_.push_back(entry);
}

void MessageQueue::postQuit(int exitCode) {
    quitPosted_ = true;
    quitCode_ = exitCode;
}

bool MessageQueue::take(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove,
                        DWORD now) {
    for (auto entry = posted_.begin(); entry != posted_.end(); ++entry) {
        if (passesFilter(*entry, window, filterMin, filterMax)) {
            *message = *entry;
            if (remove) {
                // Erasing makes the iterator invalid, so the loop must return at once.
                posted_.erase(entry);
            }
            return true;
        }
    }
    MSG quit = {};
    quit.message = WM_QUIT;
    quit.wParam = static_cast<WPARAM>(quitCode_);
    quit.time = now;
    // The window filter is left out because a quit belongs to the thread, not to a window.
    if (quitPosted_ && passesFilter(quit, nullptr, filterMin, filterMax)) {
        *message = quit;
        if (remove) {
            quitPosted_ = false;
        }
        return true;
    }
    return false;
}
