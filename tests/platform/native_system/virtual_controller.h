// SPDX-License-Identifier: Zlib
#pragma once

// SDL's virtual joystick as a game controller of the standard layout, for the tests that
// plug a controller in while the native backend runs.

#include <gtest/gtest.h>

#include <SDL.h>

// A virtual controller of the standard layout; pulled out when the test lets go of it.
class VirtualController {
  public:
    VirtualController() {
        const int device =
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(device, 0) << SDL_GetError();
        device_ = device;
        joystick_ = SDL_JoystickOpen(device);
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
    }
    ~VirtualController() { pullOut(); }
    VirtualController(const VirtualController&) = delete;
    VirtualController& operator=(const VirtualController&) = delete;

    void axis(SDL_GameControllerAxis which, Sint16 value) {
        SDL_JoystickSetVirtualAxis(joystick_, which, value);
    }
    void button(SDL_GameControllerButton which, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, which, down ? 1 : 0);
    }
    // The button as SDL's own joystick state has it, once SDL has taken the change in.
    bool showsDown(SDL_GameControllerButton which) {
        return SDL_JoystickGetButton(joystick_, which) != 0;
    }
    void pullOut() {
        if (joystick_ != nullptr) {
            SDL_JoystickClose(joystick_);
            SDL_JoystickDetachVirtual(device_);
            joystick_ = nullptr;
        }
    }

  private:
    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};
