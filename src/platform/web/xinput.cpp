// SPDX-License-Identifier: Zlib
// Game controllers through the browser's Gamepad API. The browser gives each controller the
// lowest free index as it comes and frees it as it goes, which is the slot it reads as. Only
// a controller the browser maps to its standard layout (the platform's layout, with the
// buttons in another order) is read, as the desktop reads only those its controller layer
// knows. The browser reports no presses between two reads: a read shows the buttons as they
// are.

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/common/gamepad_state.h"
#include "platform/journal/hooks.h"
#include "platform/web/backend.h"
#include "platform/xinput.h"

namespace {

// The standard layout's buttons in the browser's order: A, B, X, Y, the shoulders, the
// triggers (read as axes), Back, Start, the sticks' presses, the direction pad; the 17th, the
// browser's own "home" button, has no bit.
constexpr std::array<WORD, 16> BUTTON_BITS = {
    XINPUT_GAMEPAD_A,
    XINPUT_GAMEPAD_B,
    XINPUT_GAMEPAD_X,
    XINPUT_GAMEPAD_Y,
    XINPUT_GAMEPAD_LEFT_SHOULDER,
    XINPUT_GAMEPAD_RIGHT_SHOULDER,
    0,
    0,
    XINPUT_GAMEPAD_BACK,
    XINPUT_GAMEPAD_START,
    XINPUT_GAMEPAD_LEFT_THUMB,
    XINPUT_GAMEPAD_RIGHT_THUMB,
    XINPUT_GAMEPAD_DPAD_UP,
    XINPUT_GAMEPAD_DPAD_DOWN,
    XINPUT_GAMEPAD_DPAD_LEFT,
    XINPUT_GAMEPAD_DPAD_RIGHT,
};

// What the browser reports of one controller, in this order: the buttons held (bit i for its
// button i), the two triggers from 0 to 1, and the sticks' axes from -1 to 1, y growing
// towards the user.
enum BrowserRead { BUTTONS, LEFT_TRIGGER, RIGHT_TRIGGER, LEFT_X, LEFT_Y, RIGHT_X, RIGHT_Y, READS };
using BrowserPad = std::array<double, READS>;

// clang-format off
// 0 when the browser has no controller of the standard layout at index.
EM_JS(int, jsReadGamepad, (int index, double* values), {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    const pad = pads[index];
    if (!pad || !pad.connected || pad.mapping !== 'standard') return 0;
    let buttons = 0;
    pad.buttons.forEach((button, i) => { if (button.pressed) buttons += 2 ** i; });
    const value = i => (pad.buttons[i] ? pad.buttons[i].value : 0);
    const axis = i => (pad.axes[i] || 0);
    const read = [buttons, value(6), value(7), axis(0), axis(1), axis(2), axis(3)];
    read.forEach((number, i) => { HEAPF64[(values >> 3) + i] = number; });
    return 1;
});
// clang-format on

SHORT thumb(double value) {
    return static_cast<SHORT>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
}

BYTE trigger(double value) {
    return static_cast<BYTE>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

XINPUT_GAMEPAD gamepadOf(const BrowserPad& read) {
    XINPUT_GAMEPAD pad = {};
    const auto held = static_cast<unsigned long>(read[BUTTONS]);
    for (std::size_t i = 0; i < BUTTON_BITS.size(); ++i) {
        if ((held >> i & 1U) != 0) {
            pad.wButtons |= BUTTON_BITS[i];
        }
    }
    pad.bLeftTrigger = trigger(read[LEFT_TRIGGER]);
    pad.bRightTrigger = trigger(read[RIGHT_TRIGGER]);
    pad.sThumbLX = thumb(read[LEFT_X]);
    pad.sThumbLY = thumb(-read[LEFT_Y]);
    pad.sThumbRX = thumb(read[RIGHT_X]);
    pad.sThumbRY = thumb(-read[RIGHT_Y]);
    return pad;
}

// The last state of each slot, whose packet number counts its changes.
std::array<XINPUT_STATE, XUSER_MAX_COUNT> lastStates = {};

DWORD readSlot(DWORD userIndex, XINPUT_STATE* state) {
    BrowserPad read = {};
    if (webBackend() == nullptr || userIndex >= XUSER_MAX_COUNT || state == nullptr ||
        jsReadGamepad(static_cast<int>(userIndex), read.data()) == 0) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    XINPUT_STATE& last = lastStates[userIndex];
    takeGamepadRead(last, gamepadOf(read));
    *state = last;
    return ERROR_SUCCESS;
}

}  // namespace

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state) {
    return journal::gamepadState(userIndex, readSlot(userIndex, state), state);
}
