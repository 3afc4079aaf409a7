// SPDX-License-Identifier: Zlib
#pragma once

// The first game controller plugged in, read once per frame: its sticks past their dead zones
// and its buttons, with the previous frame's buttons kept for edge detection. With no
// controller every stick is at rest and every button up.

#include "platform/xinput.h"

class Gamepad {
  public:
    // The one gamepad, built on first use. It holds no device: nothing is released at exit.
    static Gamepad& instance();

    Gamepad(const Gamepad&) = delete;
    Gamepad& operator=(const Gamepad&) = delete;

    // Reads the slots in order and takes the first that holds a controller.
    void update();

    bool connected() const { return connected_; }

    // From -1 to 1, 0 within the dead zone: x to the right, y up (away from the user).
    float leftX() const { return left_.x; }
    float leftY() const { return left_.y; }
    float rightX() const { return right_.x; }
    float rightY() const { return right_.y; }

    // button is one of the XINPUT_GAMEPAD_ bits.
    bool buttonDown(WORD button) const { return (current_ & button) != 0; }
    // Down in the latest update and up in the one before.
    bool buttonPressed(WORD button) const {
        return (current_ & button) != 0 && (previous_ & button) == 0;
    }

  private:
    Gamepad() = default;

    struct Stick {
        float x = 0.0f;
        float y = 0.0f;
    };
    // The stick's position scaled so that the dead zone's edge is 0 and the rim 1, in the
    // direction it is pushed.
    static Stick outsideDeadZone(SHORT x, SHORT y, SHORT deadZone);

    bool connected_ = false;
    WORD current_ = 0;
    WORD previous_ = 0;
    Stick left_;
    Stick right_;
};
