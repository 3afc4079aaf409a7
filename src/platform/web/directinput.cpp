// SPDX-License-Identifier: Zlib
// The keyboard and mouse under the shared DirectInput devices, in the page: the keys and
// buttons the page's events report (the shared device adds the presses since the last read),
// and the relative motion of the pointer lock or of a finger on the canvas. An exclusive mouse
// needs the pointer locked (the page asks on the first click) or the canvas touched; losing
// the lock loses the device, as losing the focus does.

#include <cstring>
#include <memory>

#include "platform/common/input_reader.h"
#include "platform/directinput.h"
#include "platform/web/backend.h"
#include "platform/web/touch.h"

namespace {

class WebKeyboard final : public InputReader {
  public:
    bool mayAcquire(bool) override { return true; }
    void start(bool) override {}
    void stop() override {}
    bool lost() override { return false; }

    void read(void* data) override {
        const PressRecord& keys = webBackend()->keyPresses;
        auto* snapshot = static_cast<BYTE*>(data);
        for (std::size_t code = 0; code < 256; ++code) {
            snapshot[code] = keys.isDown(code) ? 0x80 : 0;
        }
    }
};

class WebMouse final : public InputReader {
  public:
    bool mayAcquire(bool exclusive) override {
        return !exclusive || webBackend()->pointerLocked || touchesTaken();
    }

    void start(bool exclusive) override {
        WebBackend& backend = *webBackend();
        exclusive_ = exclusive;
        pointerLockLossesAtStart_ = backend.pointerLockLosses;
        backend.motionX = 0;
        backend.motionY = 0;
        backend.wheel = 0;
    }

    void stop() override {}

    bool lost() override {
        return exclusive_ && webBackend()->pointerLockLosses != pointerLockLossesAtStart_;
    }

    void read(void* data) override {
        WebBackend& backend = *webBackend();
        auto* state = static_cast<DIMOUSESTATE*>(data);
        std::memset(state, 0, sizeof(*state));
        state->lX = static_cast<LONG>(backend.motionX);
        state->lY = static_cast<LONG>(backend.motionY);
        state->lZ = static_cast<LONG>(backend.wheel);
        backend.motionX = 0;
        backend.motionY = 0;
        backend.wheel = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            state->rgbButtons[i] = backend.buttonPresses.isDown(i) ? 0x80 : 0;
        }
    }

  private:
    bool exclusive_ = false;
    unsigned pointerLockLossesAtStart_ = 0;
};

}  // namespace

std::unique_ptr<InputReader> makeInputReader(InputKind kind) {
    if (kind == InputKind::keyboard) {
        return std::make_unique<WebKeyboard>();
    }
    return std::make_unique<WebMouse>();
}
