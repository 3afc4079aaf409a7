// SPDX-License-Identifier: Zlib
// Game controllers through XInputGetState, driven by SDL's virtual joysticks: plugged in,
// moved and pulled out while the backend runs.

#include "platform/xinput.h"
#include "native_window.h"
#include "platform/native_system/virtual_controller.h"

namespace {

bool slotReads(DWORD slot, XINPUT_STATE& state) {
    return XInputGetState(slot, &state) == ERROR_SUCCESS;
}

}  // namespace

// SDL hands a controller's input only to a program with the focus, as the program's frames
// run only then.
using NativeControllerTest = ShownWindowTest;

TEST_F(NativeControllerTest, AControllerIsReadInTheStandardLayoutWhilePluggedIn) {
    XINPUT_STATE state = {};
    EXPECT_FALSE(slotReads(0, state));
    ::testing::internal::CaptureStderr();
    {
        VirtualController controller;
        controller.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed fully away
        controller.axis(SDL_CONTROLLER_AXIS_LEFTX, 12000);
        controller.axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);  // pulled fully back
        controller.button(SDL_CONTROLLER_BUTTON_A, true);
        controller.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
        ASSERT_TRUE(pumpUntil("the plugged-in controller's state",
                              [&] { return slotReads(0, state) && state.Gamepad.wButtons != 0; }));
        // A trigger set before the controller's first update reads as released (SDL 2.26): it is
        // pressed once the controller is there.
        controller.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
        ASSERT_TRUE(pumpUntil("the pressed trigger", [&] {
            return slotReads(0, state) && state.Gamepad.bLeftTrigger != 0;
        }));
        EXPECT_EQ(state.Gamepad.sThumbLY, 32767);
        EXPECT_EQ(state.Gamepad.sThumbLX, 12000);
        EXPECT_EQ(state.Gamepad.sThumbRY, -32767);
        EXPECT_EQ(state.Gamepad.bLeftTrigger, 255);
        EXPECT_EQ(state.Gamepad.bRightTrigger, 0);
        EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_RIGHT_SHOULDER);
        EXPECT_FALSE(slotReads(1, state));

        // The packet number moves with the state, and only then.
        XINPUT_STATE again = {};
        ASSERT_TRUE(slotReads(0, again));
        const DWORD packet = again.dwPacketNumber;
        controller.button(SDL_CONTROLLER_BUTTON_A, false);
        ASSERT_TRUE(pumpUntil("the button's release", [&] {
            return slotReads(0, again) && (again.Gamepad.wButtons & XINPUT_GAMEPAD_A) == 0;
        }));
        EXPECT_NE(again.dwPacketNumber, packet);
    }
    ASSERT_TRUE(
        pumpUntil("the pulled-out controller's empty slot", [&] { return !slotReads(0, state); }));

    // Plugged in again, it is taken up again.
    VirtualController second;
    ASSERT_TRUE(pumpUntil("the second controller", [&] { return slotReads(0, state); }));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// A press let go before the next read still shows, once, as the keyboard's presses do.
TEST_F(NativeControllerTest, APressLetGoBetweenTwoReadsShowsInTheNext) {
    VirtualController controller;
    XINPUT_STATE state = {};
    ASSERT_TRUE(pumpUntil("the plugged-in controller", [&] { return slotReads(0, state); }));
    controller.button(SDL_CONTROLLER_BUTTON_X, true);
    ASSERT_TRUE(pumpUntil("X down", [&] { return controller.showsDown(SDL_CONTROLLER_BUTTON_X); }));
    controller.button(SDL_CONTROLLER_BUTTON_X, false);
    ASSERT_TRUE(pumpUntil("X up", [&] { return !controller.showsDown(SDL_CONTROLLER_BUTTON_X); }));

    ASSERT_TRUE(slotReads(0, state));
    EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_X);
    ASSERT_TRUE(slotReads(0, state));
    EXPECT_EQ(state.Gamepad.wButtons, 0);
}

TEST(NativeControllerOutsideTheBackend, EverySlotIsEmptyWithoutTheBackend) {
    XINPUT_STATE state = {};
    for (DWORD slot = 0; slot <= XUSER_MAX_COUNT; ++slot) {
        EXPECT_EQ(XInputGetState(slot, &state), ERROR_DEVICE_NOT_CONNECTED) << slot;
    }
}
