// SPDX-License-Identifier: Zlib
#include "input/gamepad.h"

#include <algorithm>
#include <cmath>

Gamepad& Gamepad::instance() {
    static Gamepad gamepad;
    return gamepad;
}

// A round dead zone: a stick that rests a little off its centre in any direction reads 0, and
// a diagonal push is not cut to the axes.
Gamepad::Stick Gamepad::outsideDeadZone(SHORT x, SHORT y, SHORT deadZone) {
    constexpr float RIM = 32767.0f;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const float distance = std::sqrt(fx * fx + fy * fy);
    if (distance <= static_cast<float>(deadZone)) {
        return {};
    }
    const float beyond = (std::min(distance, RIM) - deadZone) / (RIM - deadZone);
    return {fx / distance * beyond, fy / distance * beyond};
}

void Gamepad::update() {
    previous_ = current_;
    XINPUT_STATE state = {};
    connected_ = false;
    for (DWORD slot = 0; slot < XUSER_MAX_COUNT && !connected_; ++slot) {
        connected_ = XInputGetState(slot, &state) == ERROR_SUCCESS;
    }
    if (!connected_) {
        current_ = 0;
        left_ = right_ = {};
        return;
    }
    const XINPUT_GAMEPAD& pad = state.Gamepad;
    current_ = pad.wButtons;
    left_ = outsideDeadZone(pad.sThumbLX, pad.sThumbLY, XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE);
    right_ = outsideDeadZone(pad.sThumbRX, pad.sThumbRY, XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE);
}
