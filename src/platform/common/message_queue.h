// SPDX-License-Identifier: Zlib
#pragma once

// The thread's message queue as the drawing backends keep it: posted messages oldest first,
// and WM_QUIT, which waits apart until every other message has been taken, as on the system.

#include <deque>

#include "platform/window.h"

class MessageQueue {
  public:
    // Queues a message stamped with time (the backend's clock, in milliseconds).
    void post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD time);
    void postQuit(int exitCode);

    // The first message for window (every one when null) within filterMin ... filterMax (every
    // one when both are 0), WM_QUIT last, into *message; removed when remove is set. False when
    // there is none; now stamps WM_QUIT.
    bool take(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove, DWORD now);

    // No message waits, WM_QUIT included.
    bool empty() const { return posted_.empty() && !quitPosted_; }

  private:
    std::deque<MSG> posted_;
    bool quitPosted_ = false;
    int quitCode_ = 0;
};
