// SPDX-License-Identifier: Zlib
#pragma once

// The DirectInput keyboard and mouse both drawing backends share (directinput.cpp here): the
// data formats, the cooperative levels, acquisition and its loss with the window's activation,
// and the return codes of directinput.h. Underneath, each backend reads its own keys and mouse
// through an InputReader. Backend-internal: app code never includes this.

#include <memory>

#include "platform/types.h"

enum class InputKind { keyboard, mouse };

// What a backend reads underneath one keyboard or mouse device. The shared device calls it
// while the window system runs, but stop, which may come after the window system stopped.
class InputReader {
  public:
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;
    virtual ~InputReader() = default;

    // Whether the device may be acquired now, beyond what the shared device checks (a data
    // format, and the window's activation for a foreground device).
    virtual bool mayAcquire(bool exclusive) = 0;
    // The device was acquired: its first read shows only what comes from now on.
    virtual void start(bool exclusive) = 0;
    // The device was unacquired, or is given back while acquired.
    virtual void stop() = 0;
    // Whether the device lost its acquisition since start in a way of the backend's own,
    // beyond the window's losing its activation.
    virtual bool lost() = 0;
    // Fills the keyboard's 256 key bytes, or the mouse's DIMOUSESTATE, with the keys and
    // buttons as they are now; the shared device adds the presses the window system reported
    // (WindowSystem's keyPresses and buttonPresses).
    virtual void read(void* data) = 0;

  protected:
    InputReader() = default;
};

// Each backend defines this.
std::unique_ptr<InputReader> makeInputReader(InputKind kind);
