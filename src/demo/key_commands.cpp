// SPDX-License-Identifier: Zlib
#include "demo/key_commands.h"

#include "app/app.h"
#include "app/full_screen.h"
#include "camera/camera.h"
#include "demo/camera_driving.h"
#include "input/gamepad.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/directinput.h"
#include "render/overlay_text.h"
#include "render/pictures.h"
#include "render/scene_drawing.h"

constexpr float ROTATION_SPEED_STEP = 0.01f;
constexpr float MAX_ROTATION_SPEED = 1.0f;
constexpr float MIN_ROTATION_SPEED = 0.01f;
constexpr float SENSITIVITY_STEP = 0.1f;
constexpr float MIN_SENSITIVITY = 0.0f;
constexpr float MAX_SENSITIVITY = 1.0f;

static void changeRotationSpeed(float step) {
    float speed = camera.getRotationSpeed() + step;
    if (speed > MAX_ROTATION_SPEED) {
        speed = MAX_ROTATION_SPEED;
    }
    if (speed <= 0.0f) {
        speed = MIN_ROTATION_SPEED;
    }
    camera.setRotationSpeed(speed);
}

static void changeSensitivity(Mouse& mouse, float step) {
    float sensitivity = mouse.weightModifier() + step;
    if (sensitivity > MAX_SENSITIVITY) {
        sensitivity = MAX_SENSITIVITY;
    }
    if (sensitivity < MIN_SENSITIVITY) {
        sensitivity = MIN_SENSITIVITY;
    }
    mouse.setWeightModifier(sensitivity);
}

// Alt only has to be down, even if it went down in this frame; Enter must go down now. The
// keypad's Enter does not count.
static bool fullScreenRequested(const Keyboard& keyboard) {
    const bool altDown = keyboard.keyDown(DIK_LMENU) || keyboard.keyDown(DIK_RMENU);
    return altDown && keyboard.keyPressed(DIK_RETURN);
}

// Several commands may fire in one frame; each is tested on its own, in this order. A
// controller's button fires the command of its key; both in one frame fire it once.
void processKeys() {
    Keyboard& keyboard = Keyboard::instance();
    Mouse& mouse = Mouse::instance();
    const Gamepad& gamepad = Gamepad::instance();
    if (keyboard.keyPressed(DIK_ESCAPE)) {
        PostMessageA(windowHandle, WM_CLOSE, 0, 0);
    }
    if (keyboard.keyPressed(DIK_H) || gamepad.buttonPressed(HELP_BUTTON)) {
        helpVisible = !helpVisible;
    }
    if (keyboard.keyPressed(DIK_T) || gamepad.buttonPressed(COLOR_MAP_BUTTON)) {
        colorMapDisabled = !colorMapDisabled;
    }
    if (keyboard.keyPressed(DIK_EQUALS) || keyboard.keyPressed(DIK_ADD)) {
        changeRotationSpeed(ROTATION_SPEED_STEP);
    }
    if (keyboard.keyPressed(DIK_MINUS) || keyboard.keyPressed(DIK_SUBTRACT)) {
        changeRotationSpeed(-ROTATION_SPEED_STEP);
    }
    if (keyboard.keyPressed(DIK_PERIOD)) {
        changeSensitivity(mouse, SENSITIVITY_STEP);
    }
    if (keyboard.keyPressed(DIK_COMMA)) {
        changeSensitivity(mouse, -SENSITIVITY_STEP);
    }
    if (keyboard.keyPressed(DIK_M) || gamepad.buttonPressed(SMOOTHING_BUTTON)) {
        mouse.setSmoothingEnabled(!mouse.smoothingEnabled());
    }
    if (fullScreenRequested(keyboard)) {
        toggleFullScreen();
    }
    if (keyboard.keyPressed(DIK_SPACE) || gamepad.buttonPressed(BEHAVIOR_BUTTON)) {
        flightModeEnabled = !flightModeEnabled;
        setFlightMode(flightModeEnabled);
    }
    if (keyboard.keyPressed(DIK_F12)) {
        requestPicture();
    }
}
