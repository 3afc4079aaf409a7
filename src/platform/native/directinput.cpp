// SPDX-License-Identifier: Zlib
// The keyboard and mouse under the shared DirectInput devices, over SDL: the keyboard from
// SDL's key state, the mouse from its relative motion (an exclusive mouse turns relative mode
// on, which hides and captures the cursor) and the wheel motion the message pump gathers. Keys
// and buttons pressed since the last read show as down even when they were let go before it
// (see PressLatch).

#include <SDL.h>

#include <array>
#include <cstring>
#include <memory>

#include "platform/common/input_reader.h"
#include "platform/directinput.h"
#include "platform/native/backend.h"
#include "platform/native/press_latch.h"
#include "platform/native/scan_codes.h"

namespace {

class NativeKeyboard final : public InputReader {
  public:
    bool mayAcquire(bool) override { return true; }

    void start(bool) override {
        const NativeBackend& backend = *nativeBackend();
        for (std::size_t code = 0; code < latches_.size(); ++code) {
            latches_[code].restart(backend.keyPresses[code]);
        }
    }

    void stop() override {}
    bool lost() override { return false; }

    void read(void* data) override {
        const NativeBackend& backend = *nativeBackend();
        int keyCount = 0;
        const Uint8* keys = SDL_GetKeyboardState(&keyCount);
        std::array<Uint8, SDL_NUM_SCANCODES> shown = {};
        for (std::size_t code = 0; code < shown.size(); ++code) {
            const bool downNow = static_cast<int>(code) < keyCount && keys[code] != 0;
            shown[code] = latches_[code].read(downNow, backend.keyPresses[code]) ? 1 : 0;
        }
        fillKeySnapshot(shown.data(), static_cast<int>(shown.size()), static_cast<BYTE*>(data));
    }

  private:
    std::array<PressLatch, SDL_NUM_SCANCODES> latches_ = {};
};

class NativeMouse final : public InputReader {
  public:
    bool mayAcquire(bool) override { return true; }

    // The first read after acquiring carries only motion made after it.
    void start(bool exclusive) override {
        NativeBackend& backend = *nativeBackend();
        exclusive_ = exclusive;
        for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
            latches_[i].restart(backend.buttonPresses[BUTTONS[i]]);
        }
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
        for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
            const bool downNow = (buttons & SDL_BUTTON(BUTTONS[i])) != 0;
            const bool shown = latches_[i].read(downNow, backend.buttonPresses[BUTTONS[i]]);
            state->rgbButtons[i] = shown ? 0x80 : 0;
        }
    }

  private:
    // SDL's buttons in the platform's order: left, right, middle, first extra button.
    static constexpr std::array<int, 4> BUTTONS = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT,
                                                   SDL_BUTTON_MIDDLE, SDL_BUTTON_X1};

    bool exclusive_ = false;
    std::array<PressLatch, BUTTONS.size()> latches_ = {};
};

}  // namespace

std::unique_ptr<InputReader> makeInputReader(InputKind kind) {
    if (kind == InputKind::keyboard) {
        return std::make_unique<NativeKeyboard>();
    }
    return std::make_unique<NativeMouse>();
}
