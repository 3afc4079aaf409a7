// SPDX-License-Identifier: Zlib
#include "platform/common/press_latch.h"

// Turns counted presses into the states that successive reads show. Events raise the counts in
// PressRecord; PressLatches::show compares them with what each PressLatch has shown so far.
// Restarting takes over the current counts, or older presses would still show.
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
        // Moves on by one press, not to pressesSoFar: three taps between two reads show as down,
        // up, down, up, down.
        ++shownPresses_;
        shownDown_ = true;
    } else {
        shownDown_ = downNow;
    }
    return shownDown_;
}

void PressRecord::notePress(std::size_t control) {
    if (control >= controls_.size()) {
        return;
    }
    ++allPresses_;
    // Runs before the pressed control is marked down, so a fresh press does not count its own
    // control as held.
    for (Control& other : controls_) {
        if (other.down) {
            other.heldAtPress = allPresses_;
        }
    }
    controls_[control].down = true;
    ++controls_[control].presses;
}

void PressRecord::noteRelease(std::size_t control) {
    if (control < controls_.size()) {
        controls_[control].down = false;
    }
}

void PressRecord::releaseAll() {
    for (Control& control : controls_) {
        control.down = false;
    }
}

void PressLatches::restart(const PressRecord& record) {
    for (std::size_t control = 0; control < latches_.size(); ++control) {
        latches_[control].restart(record.presses(control));
    }
    pressesAtLastRead_ = record.allPresses();
}

void PressLatches::show(const PressRecord& record, BYTE* controls) {
    for (std::size_t control = 0; control < latches_.size(); ++control) {
        // If Alt is press 1, already read, and Enter press 2, Alt's heldAtPress is 2 > 1, so Alt
        // still shows down after its release.
        const bool heldAtNewPress = record.heldAtPress(control) > pressesAtLastRead_;
        const bool downNow = (controls[control] & 0x80) != 0 || heldAtNewPress;
        controls[control] = latches_[control].read(downNow, record.presses(control)) ? 0x80 : 0;
    }
    pressesAtLastRead_ = record.allPresses();
}
