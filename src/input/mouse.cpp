#include "input/mouse.h"

#include <algorithm>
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
    std::fill(history_.begin(), history_.end(), Vector2{});
    averageBuffer_[0] = averageBuffer_[1] = Vector2{};
    averageIndex_ = 0;
    return true;
}

void Mouse::update() {
    if (!directInput_ || !inputDevice_) {
        if (!create()) {
            releaseInputDevice(directInput_, inputDevice_);
            return;
        }
    }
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
        filterMotion(x, y);
        averageWithPreviousResult();
    } else {
        deltaX_ = x;
        deltaY_ = y;
    }
    wheelDelta_ = signOf(state.lZ);
}

void Mouse::filterMotion(float x, float y) {
    for (int i = historySize_ - 1; i > 0; --i) {
        history_[i] = history_[i - 1];
    }
    history_[0] = {x, y};

    float weight = 1.0f;
    float sumX = 0.0f;
    float sumY = 0.0f;
    float sumWeights = 0.0f;
    for (int i = 0; i < historySize_; ++i) {
        sumX += history_[i].x * weight;
        sumY += history_[i].y * weight;
        sumWeights += weight;
        weight *= weightModifier_;
    }
    deltaX_ = sumX / sumWeights;
    deltaY_ = sumY / sumWeights;
}

void Mouse::averageWithPreviousResult() {
    averageBuffer_[averageIndex_] = {deltaX_, deltaY_};
    averageIndex_ ^= 1;
    deltaX_ = (averageBuffer_[0].x + averageBuffer_[1].x) * 0.5f;
    deltaY_ = (averageBuffer_[0].y + averageBuffer_[1].y) * 0.5f;
    // The older result has been used; the next one takes its place.
    averageBuffer_[averageIndex_] = {};
}
