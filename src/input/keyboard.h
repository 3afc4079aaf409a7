// SPDX-License-Identifier: Zlib
#pragma once

// The system keyboard, read once per frame as a snapshot of every key by scan code. The
// snapshot of the frame before is kept, so that callers can tell a key that is held from one
// that went down in this frame.

#include <array>

#include "platform/directinput.h"

class Keyboard {
  public:
    // The one keyboard, built on first use and destroyed at process exit.
    static Keyboard& instance();

    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Creates the device if it does not exist yet (every frame until that succeeds), then
    // reads this frame's snapshot.
    void update();

    // The key is down in this frame's snapshot.
    bool keyDown(BYTE key) const;
    // The key is down in this frame's snapshot and was up in the previous one.
    bool keyPressed(BYTE key) const;

    // The character of the window's latest character message.
    void setLastChar(char c) { lastChar_ = c; }
    char lastChar() const { return lastChar_; }

  private:
    static constexpr DWORD KEY_COUNT = 256;
    using KeyStates = std::array<BYTE, KEY_COUNT>;

    Keyboard() = default;
    ~Keyboard();

    bool create();

    IDirectInput8A* directInput_ = nullptr;
    IDirectInputDevice8A* inputDevice_ = nullptr;
    // Swapped every frame instead of copying the snapshots.
    KeyStates* currentKeys_ = &keyBuffers_[0];
    KeyStates* previousKeys_ = &keyBuffers_[1];
    KeyStates keyBuffers_[2] = {};
    char lastChar_ = 0;
};
