// SPDX-License-Identifier: Zlib
// The keyboard and mouse under the shared DirectInput devices, over SDL: the keyboard from
// SDL's key state, the mouse from its relative motion (an exclusive mouse turns relative mode
// on, which hides and captures the cursor) and the wheel motion the message pump gathers. The
// presses since the last read are the shared device's to add (backend.cpp records them).

#include <SDL.h>

#include <cstring>
#include <memory>

#include "platform/common/input_reader.h"
#include "platform/directinput.h"
#include "platform/native/backend.h"
#include "platform/native/scan_codes.h"

namespace {

class NativeKeyboard final : public InputReader {
  public:
    bool mayAcquire(bool) override { return true; }
    void start(bool) override {}
    void stop() override {}
    bool lost() override { return false; }

    void read(void* data) override {
        int keyCount = 0;
        const Uint8* keys = SDL_GetKeyboardState(&keyCount);
        fillKeySnapshot(keys, keyCount, static_cast<BYTE*>(data));
    }
};

class NativeMouse final : public InputReader {
  public:
    bool mayAcquire(bool) override { return true; }

    // The first read after acquiring carries only motion made after it.
    void start(bool exclusive) override {
        NativeBackend& backend = *nativeBackend();
        exclusive_ = exclusive;
        if (exclusive_) {
            SDL_SetRelativeMouseMode(SDL_TRUE);
        }
        SDL_GetRelativeMouseState(nullptr, nullptr);
        backend.wheel = 0;
    }

    void stop() override {
        if (exclusive_ && nativeBackend() != nullptr) {
            SDL_SetRelativeMouseMode(SDL_FALSE);
        }
    }

    bool lost() override { return false; }

    void read(void* data) override {
        NativeBackend& backend = *nativeBackend();
        auto* state = static_cast<DIMOUSESTATE*>(data);
        int x = 0;
        int y = 0;
        const Uint32 buttons = SDL_GetRelativeMouseState(&x, &y);
        std::memset(state, 0, sizeof(*state));
        state->lX = x;
        state->lY = y;
        state->lZ = static_cast<LONG>(backend.wheel);
        backend.wheel = 0;
        for (std::size_t i = 0; i < MOUSE_BUTTONS.size(); ++i) {
            state->rgbButtons[i] = (buttons & SDL_BUTTON(MOUSE_BUTTONS[i])) != 0 ? 0x80 : 0;
        }
    }

  private:
    bool exclusive_ = false;
};

}  // namespace

std::unique_ptr<InputReader> makeInputReader(InputKind kind) {
    if (kind == InputKind::keyboard) {
        return std::make_unique<NativeKeyboard>();
    }
    return std::make_unique<NativeMouse>();
}
