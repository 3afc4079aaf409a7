// SPDX-License-Identifier: Zlib
#include "input/keyboard.h"

#include <utility>

#include "input/input_device.h"

// Keeps two snapshots of the keys, the latest and the one before, and tells from them which keys
// are down and which have just gone down. update has to run once per frame before the queries; it
// swaps the two pointers and reads over the older snapshot. It also creates the device when there
// is none.
static constexpr BYTE KEY_DOWN_BIT = 0x80;

Keyboard& Keyboard::instance() {
    static Keyboard keyboard;
    return keyboard;
}

Keyboard::~Keyboard() {
    releaseInputDevice(directInput_, inputDevice_);
}

bool Keyboard::create() {
    if (!createInputDevice(directInput_, inputDevice_, GUID_SysKeyboard, &c_dfDIKeyboard,
                           DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)) {
        return false;
    }
    for (KeyStates& keys : keyBuffers_) {
        keys.fill(0);
    }
    return true;
}

void Keyboard::update() {
    if (!directInput_ || !inputDevice_) {
        if (!create()) {
            // Drops what a failed creation left behind, so the next update starts again from empty
            // holders.
            releaseInputDevice(directInput_, inputDevice_);
            return;
        }
    }
    std::swap(currentKeys_, previousKeys_);
    if (!readDeviceState(inputDevice_, KEY_COUNT, currentKeys_->data())) {
        // No snapshot this frame: keep the last one, so that no key reports a press that
        // was never read.
        *currentKeys_ = *previousKeys_;
    }
}

bool Keyboard::keyDown(BYTE key) const {
    return ((*currentKeys_)[key] & KEY_DOWN_BIT) != 0;
}

bool Keyboard::keyPressed(BYTE key) const {
    return keyDown(key) && ((*previousKeys_)[key] & KEY_DOWN_BIT) == 0;
}
