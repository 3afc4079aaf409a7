// SPDX-License-Identifier: Zlib
#include "platform/native/press_latch.h"

void PressLatch::restart(unsigned long pressesSoFar) {
    shownPresses_ = pressesSoFar;
    shownDown_ = false;
}

bool PressLatch::read(bool downNow, unsigned long pressesSoFar) {
    const bool unshownPress = pressesSoFar != shownPresses_;
    if (shownDown_) {
        // A press since a read that showed the control down came after a release: show the
        // release first, so that the press is an edge in the read after.
        shownDown_ = downNow && !unshownPress;
    } else if (unshownPress) {
        ++shownPresses_;
        shownDown_ = true;
    } else {
        shownDown_ = downNow;
    }
    return shownDown_;
}
