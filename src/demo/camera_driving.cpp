// SPDX-License-Identifier: Zlib
#include "demo/camera_driving.h"

#include "app/app.h"
#include "input/gamepad.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "options/options.h"
#include "platform/directinput.h"

Vector3 cameraBoundsMin;
Vector3 cameraBoundsMax;
bool flightModeEnabled = false;

// Whether a key of each movement was down at the previous call of movementDirectionFromKeys.
static bool forwardKeyHeld = false;
static bool backwardKeyHeld = false;
static bool rightKeyHeld = false;
static bool leftKeyHeld = false;
static bool upKeyHeld = false;
static bool downKeyHeld = false;

void setupCamera() {
    const float aspect =
        static_cast<float>(static_cast<double>(clientWidth) / static_cast<double>(clientHeight));
    camera.perspective(CAMERA_FOVX, aspect, CAMERA_ZNEAR, CAMERA_ZFAR);
    camera.setBehavior(FirstPerson);
    camera.setPosition(CAMERA_START_POSITION);
    cameraBoundsMax = {8.0f, 4.0f, 8.0f};
    cameraBoundsMin = {-8.0f, CAMERA_START_POSITION.y, -8.0f};
    camera.setAcceleration(CAMERA_ACCELERATION);
    camera.setMaxVelocity(CAMERA_MAX_VELOCITY);
    flightModeEnabled = camera.getBehavior() == Flight;
}

void updateCamera(float elapsedTimeSec) {
    const float rotationSpeed = camera.getRotationSpeed();
    Vector3 direction;
    movementDirectionFromKeys(direction);

    // The right stick looks as the mouse does: its push is mouse motion at a steady rate, so
    // it turns the camera as fast on a slow machine as on a fast one. Up on the stick is
    // motion away from the user.
    const Mouse& mouse = Mouse::instance();
    const Gamepad& gamepad = Gamepad::instance();
    const float stickMotion = STICK_LOOK_MOTION_PER_SECOND * elapsedTimeSec;
    const float dx = mouse.deltaX() + gamepad.rightX() * stickMotion;
    const float towardUser = mouse.deltaY() - gamepad.rightY() * stickMotion;
    // Inverted, vertical motion pitches the other way, in either behaviour.
    const float dy = programOptions.invertMouse ? -towardUser : towardUser;
    switch (camera.getBehavior()) {
        case FirstPerson:
            camera.rotate(dx * rotationSpeed, dy * rotationSpeed, 0.0f);
            break;
        case Flight:
            camera.rotate(direction.x * FLIGHT_KEY_YAW_RATE * elapsedTimeSec, -dy * rotationSpeed,
                          dx * rotationSpeed);
            // The sideways keys yaw in flight, so the sideways velocity brakes to rest.
            direction.x = 0.0f;
            break;
    }
    camera.updatePosition(direction, elapsedTimeSec);
    clampCameraToBounds();
}

// Either key of a movement counts, both together once.
static bool eitherKeyDown(BYTE first, BYTE second) {
    const Keyboard& keyboard = Keyboard::instance();
    return keyboard.keyDown(first) || keyboard.keyDown(second);
}

// The left stick and the shoulder buttons push as the movement keys do.
struct GamepadPush {
    bool forward, backward, right, left, up, down;
};

static GamepadPush gamepadPush() {
    const Gamepad& g = Gamepad::instance();
    return {
        .forward = g.leftY() > STICK_PUSH_THRESHOLD,
        .backward = g.leftY() < -STICK_PUSH_THRESHOLD,
        .right = g.leftX() > STICK_PUSH_THRESHOLD,
        .left = g.leftX() < -STICK_PUSH_THRESHOLD,
        .up = g.buttonDown(XINPUT_GAMEPAD_RIGHT_SHOULDER),
        .down = g.buttonDown(XINPUT_GAMEPAD_LEFT_SHOULDER),
    };
}

// Whether the movement is pushed, by either key or the controller. In the frame the push
// starts, the camera's velocity is rewritten from the velocity saved at the start of the
// frame with the movement's axis at rest, so the movement starts from rest instead of first
// braking an opposite motion.
static bool movementPushed(BYTE first, BYTE second, bool byGamepad, bool& held,
                           float Vector3::*axis, const Vector3& saved) {
    if (!eitherKeyDown(first, second) && !byGamepad) {
        held = false;
        return false;
    }
    if (!held) {
        held = true;
        Vector3 reset = saved;
        reset.*axis = 0.0f;
        camera.setCurrentVelocity(reset);
    }
    return true;
}

void movementDirectionFromKeys(Vector3& direction) {
    // Every reset starts from this one reading, so a later row's reset writes back the axis
    // an earlier row cancelled in the same frame.
    const Vector3 saved = camera.getCurrentVelocity();
    const GamepadPush pad = gamepadPush();
    direction = {};
    if (movementPushed(DIK_UP, DIK_W, pad.forward, forwardKeyHeld, &Vector3::z, saved)) {
        direction.z += 1.0f;
    }
    if (movementPushed(DIK_DOWN, DIK_S, pad.backward, backwardKeyHeld, &Vector3::z, saved)) {
        direction.z -= 1.0f;
    }
    if (movementPushed(DIK_RIGHT, DIK_D, pad.right, rightKeyHeld, &Vector3::x, saved)) {
        direction.x += 1.0f;
    }
    if (movementPushed(DIK_LEFT, DIK_A, pad.left, leftKeyHeld, &Vector3::x, saved)) {
        direction.x -= 1.0f;
    }
    if (movementPushed(DIK_E, DIK_PRIOR, pad.up, upKeyHeld, &Vector3::y, saved)) {
        direction.y += 1.0f;
    }
    if (movementPushed(DIK_Q, DIK_NEXT, pad.down, downKeyHeld, &Vector3::y, saved)) {
        direction.y -= 1.0f;
    }
}

static float clampToRange(float value, float low, float high) {
    if (value > high) {
        return high;
    }
    if (value < low) {
        return low;
    }
    return value;
}

void clampCameraToBounds() {
    Vector3 position = camera.getPosition();
    position.x = clampToRange(position.x, cameraBoundsMin.x, cameraBoundsMax.x);
    position.y = clampToRange(position.y, cameraBoundsMin.y, cameraBoundsMax.y);
    position.z = clampToRange(position.z, cameraBoundsMin.z, cameraBoundsMax.z);
    camera.setPosition(position);
}

void setFlightMode(bool enabled) {
    if (enabled) {
        camera.setBehavior(Flight);
        return;
    }
    camera.setBehavior(FirstPerson);
    const Vector3 eye = camera.getPosition();
    camera.setPosition({eye.x, CAMERA_START_POSITION.y, eye.z});
}
