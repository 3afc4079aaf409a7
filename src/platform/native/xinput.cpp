// SPDX-License-Identifier: Zlib
// Game controllers over SDL's game controller layer, which maps any pad it knows to the
// standard layout. Each read first drops the controllers that were pulled out and opens the
// ones plugged in since, each into the first free slot, so a controller comes and goes while
// the program runs without anything being shown. Buttons pressed since the last read show as
// down even when they were let go before it (see PressLatch).

#include <SDL.h>

#include <algorithm>

#include "platform/common/gamepad_state.h"
#include "platform/journal/hooks.h"
#include "platform/native/backend.h"
#include "platform/xinput.h"

namespace {

// Answers XInputGetState from SDL's controllers. A read goes through readSlot, which starts the
// subsystem, updates the slots in the backend, turns the asked slot's buttons and axes into an
// XINPUT_GAMEPAD and compares that with the slot's last state; the result then passes through the
// journal. The slots are the shared state: one whose controller is null is free, and its other
// fields mean nothing.
struct ButtonBit {
    SDL_GameControllerButton button;
    WORD bit;
};

constexpr ButtonBit BUTTONS[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
    {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
    {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
    {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
};

// The subsystem starts with the first read; one that cannot start leaves every slot empty.
bool startControllers(NativeBackend& backend) {
    if (!backend.controllersTried) {
        // Set before the attempt, so a subsystem that failed to start is not tried again at each
        // read.
        backend.controllersTried = true;
        backend.controllersStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    return backend.controllersStarted;
}

bool isOpen(const NativeBackend& backend, SDL_JoystickID id) {
    // Compared by instance ID, since SDL's device indices shift as controllers come and go. The
    // null check keeps an ID left in a free slot from matching.
    return std::any_of(
        backend.controllers.begin(), backend.controllers.end(),
        [id](const NativeController& slot) { return slot.controller != nullptr && slot.id == id; });
}

void open(NativeController& slot, int device) {
    // Clears the latches, presses and last state of whatever held the slot before. If the open
    // then fails, the controller stays null and the slot stays free for a later read.
    slot = {};
    slot.controller = SDL_GameControllerOpen(device);
    if (slot.controller != nullptr) {
        slot.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(slot.controller));
    }
}

void followPlugging(NativeBackend& backend) {
    // Pulled-out controllers go first, so that their slots are free for the devices opened below
    // in the same read.
    for (NativeController& slot : backend.controllers) {
        if (slot.controller != nullptr && !SDL_GameControllerGetAttached(slot.controller)) {
            SDL_GameControllerClose(slot.controller);
            slot = {};
        }
    }
    const int devices = SDL_NumJoysticks();
    for (int device = 0; device < devices; ++device) {
        if (!SDL_IsGameController(device) ||
            isOpen(backend, SDL_JoystickGetDeviceInstanceID(device))) {
            continue;
        }
        const auto freeSlot =
            std::find_if(backend.controllers.begin(), backend.controllers.end(),
                         [](const NativeController& slot) { return slot.controller == nullptr; });
        // With every slot taken the remaining devices are left unopened; a later read finds them
        // again once a slot is free.
        if (freeSlot == backend.controllers.end()) {
            return;
        }
        open(*freeSlot, device);
    }
}

// SDL's y axes grow downwards, the layout's upwards; SDL's -32768 has no opposite.
SHORT upwards(Sint16 downwards) {
    // Negating -32768 gives 32768, one more than a SHORT holds, so it becomes 32767. The other
    // values only change sign: 32767 becomes -32767.
    return downwards == INT16_MIN ? SHORT{INT16_MAX} : static_cast<SHORT>(-downwards);
}

BYTE triggerByte(Sint16 value) {
    // Scales 0..32767 to 0..255, adding about half the divisor to round to the nearest: 16384
    // gives (4177920 + 16383) / 32767 = 128, and 32767 gives 255. Negative values count as 0.
    return static_cast<BYTE>((std::max<int>(value, 0) * 255 + 16383) / 32767);
}

XINPUT_GAMEPAD readGamepad(NativeController& slot) {
    SDL_GameController* controller = slot.controller;
    XINPUT_GAMEPAD pad = {};
    for (const ButtonBit& entry : BUTTONS) {
        const bool downNow = SDL_GameControllerGetButton(controller, entry.button) != 0;
        // Latches and presses are indexed by SDL's button number, not by the entry's place in
        // BUTTONS.
        if (slot.latches[entry.button].read(downNow, slot.presses[entry.button])) {
            pad.wButtons |= entry.bit;
        }
    }
    const auto axis = [controller](SDL_GameControllerAxis which) {
        return SDL_GameControllerGetAxis(controller, which);
    };
    pad.bLeftTrigger = triggerByte(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    pad.bRightTrigger = triggerByte(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    pad.sThumbLX = axis(SDL_CONTROLLER_AXIS_LEFTX);
    pad.sThumbLY = upwards(axis(SDL_CONTROLLER_AXIS_LEFTY));
    pad.sThumbRX = axis(SDL_CONTROLLER_AXIS_RIGHTX);
    pad.sThumbRY = upwards(axis(SDL_CONTROLLER_AXIS_RIGHTY));
    return pad;
}

DWORD readSlot(DWORD userIndex, XINPUT_STATE* state) {
    NativeBackend* backend = nativeBackend();
    if (backend == nullptr || userIndex >= XUSER_MAX_COUNT || state == nullptr ||
        !startControllers(*backend)) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    followPlugging(*backend);
    NativeController& slot = backend->controllers[userIndex];
    if (slot.controller == nullptr) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    takeGamepadRead(slot.lastState, readGamepad(slot));
    *state = slot.lastState;
    return ERROR_SUCCESS;
}

}  // namespace

void closeControllers(NativeBackend& backend) {
    for (NativeController& slot : backend.controllers) {
        if (slot.controller != nullptr) {
            SDL_GameControllerClose(slot.controller);
            // Without the reset a later pass would use or close a handle that is already gone.
            slot = {};
        }
    }
}

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state) {
    // readSlot runs as an argument, so on success state is already filled when the journal
    // receives it. The caller gets the journal's result, not readSlot's directly.
    return journal::gamepadState(userIndex, readSlot(userIndex, state), state);
}
