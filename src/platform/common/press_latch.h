// SPDX-License-Identifier: Zlib
#pragma once

// Presses that a device read once a frame must not lose: a tap that went down and up between
// two reads, a second press before a read showed the first one let go, and a chord such as
// Alt+Enter whose first key was let go before the read that shows the second. Shared by the
// backends: each one's events feed a PressRecord, and each device's reads show it through its
// PressLatches (the keyboard's and mouse's) or a PressLatch per control (game controllers).

#include <cstddef>
#include <vector>

#include "platform/types.h"

// What one key or button shows in the successive reads of its device. A read shows the
// control as it is, except that a press the reads have not yet shown as a fresh one shows as
// down: a tap that went down and up between two reads shows as down in the next, and a
// second press before the last read's one was let go shows after one read that shows it up.
// So every press reaches the reader as one up-to-down edge, however slowly it reads.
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

// The presses of a set of controls (the keys by scan code, or the mouse's buttons) as the
// window system reports them, from the backend's start: how often each went down, and for
// each the latest press of another control made while it was down.
class PressRecord {
  public:
    explicit PressRecord(std::size_t controls) : controls_(controls) {}

    // A fresh press (not a key repeat) and a release; controls out of range are ignored.
    void notePress(std::size_t control);
    void noteRelease(std::size_t control);
    // Every control let go: the window system stopped reporting them (the window lost the
    // focus), so a release it will never report must not leave one held.
    void releaseAll();

    bool isDown(std::size_t control) const { return controls_[control].down; }
    unsigned long presses(std::size_t control) const { return controls_[control].presses; }
    // Presses of all controls so far.
    unsigned long allPresses() const { return allPresses_; }
    // allPresses() as it was right after the latest press of another control made while this
    // one was down; 0 when there was none.
    unsigned long heldAtPress(std::size_t control) const { return controls_[control].heldAtPress; }

  private:
    struct Control {
        unsigned long presses = 0;
        unsigned long heldAtPress = 0;
        bool down = false;
    };
    std::vector<Control> controls_;
    unsigned long allPresses_ = 0;
};

// What one device's reads show of its controls, one byte each (bit 7 set: down). A control
// shows down when it is down now, when it has a press the reads have not shown (PressLatch),
// or when it was held as another control went down since the last read, so that a chord
// reaches the reader whole. A tapped control shows up again in the read after.
class PressLatches {
  public:
    explicit PressLatches(std::size_t controls) : latches_(controls) {}

    // The device was acquired: what the record holds so far does not show.
    void restart(const PressRecord& record);
    // controls holds one byte per control as it is now; each becomes what this read shows.
    // The record holds at least as many controls as the latches.
    void show(const PressRecord& record, BYTE* controls);

  private:
    std::vector<PressLatch> latches_;
    unsigned long pressesAtLastRead_ = 0;
};
