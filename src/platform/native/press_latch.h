// SPDX-License-Identifier: Zlib
#pragma once

// What one key or mouse button shows in the successive reads of its device. A read shows the
// control as it is, except that a press the reads have not yet shown as a fresh one shows as
// down: a tap that went down and up between two reads shows as down in the next, and a
// second press before the last read's one was let go shows after one read that shows it up.
// So every press reaches the reader as one up-to-down edge, however slowly it reads.
// Native-internal.

class PressLatch {
  public:
    // Presses counted up to now happened before the device could see them.
    void restart(unsigned long pressesSoFar);
    // The state the next read shows, given the control's state now and the presses counted
    // since the backend started.
    bool read(bool downNow, unsigned long pressesSoFar);

  private:
    unsigned long shownPresses_ = 0;
    bool shownDown_ = false;
};
