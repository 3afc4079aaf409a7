// SPDX-License-Identifier: Zlib
#include "input/mouse.h"

#include <utility>

#include "input/input_device.h"

Mouse& Mouse::instance() {
    static Mouse mouse;
    return mouse;
}

Mouse::~Mouse() {
    releaseInputDevice(directInput_, inputDevice_);
}

bool Mouse::create() {
    if (!createInputDevice(directInput_, inputDevice_, GUID_SysMouse, &c_dfDIMouse,
                           DISCL_EXCLUSIVE | DISCL_FOREGROUND)) {
        return false;
    }
    // Smoothing starts from rest.
    stateBuffers_[0] = stateBuffers_[1] = DIMOUSESTATE{};
    filter_.reset();
    return true;
}

void Mouse::update() {
    if (!directInput_ || !inputDevice_) {
        if (!create()) {
            // Gives back whatever the failed attempt obtained. The deltas are left as they were,
            // and the next frame's update starts over.
            releaseInputDevice(directInput_, inputDevice_);
            return;
        }
    }
    // Swapping before the read keeps the newer snapshot as the previous one, and the read then
    // overwrites the older.
    std::swap(currentState_, previousState_);
    if (!readDeviceState(inputDevice_, sizeof(DIMOUSESTATE), currentState_)) {
        // Nothing was read: this frame has no motion, rather than the last frame's again.
        deltaX_ = deltaY_ = wheelDelta_ = 0.0f;
        return;
    }
    applyMotion(*currentState_);
}

static float signOf(LONG value) {
    if (value > 0) {
        return 1.0f;
    }
    return value < 0 ? -1.0f : 0.0f;
}

void Mouse::applyMotion(const DIMOUSESTATE& state) {
    const float x = static_cast<float>(state.lX);
    const float y = static_cast<float>(state.lY);
    if (smoothingEnabled_) {
        const vantorel::Vector2 smoothed = filter_.smooth({x, y});
        deltaX_ = smoothed.x;
        deltaY_ = smoothed.y;
    } else {
        deltaX_ = x;
        deltaY_ = y;
    }
    // The wheel bypasses the filter and keeps only its direction: an lZ of 120 and one of 360 both
    // give 1, and -120 gives -1.
    wheelDelta_ = signOf(state.lZ);
}
