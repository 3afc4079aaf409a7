// SPDX-License-Identifier: Zlib
#include "demo/camera_driving.h"

#include "app/app.h"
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

    const Mouse& mouse = Mouse::instance();
    const float dx = mouse.deltaX();
    // Inverted, vertical motion pitches the other way, in either behaviour.
    const float dy = programOptions.invertMouse ? -mouse.deltaY() : mouse.deltaY();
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

// Whether the movement is pushed. In the frame its key goes down, the camera's velocity is
// rewritten from the velocity saved at the start of the frame with the movement's axis at
// rest, so the movement starts from rest instead of first braking an opposite motion.
static bool movementPushed(BYTE first, BYTE second, bool& held, float Vector3::*axis,
                           const Vector3& saved) {
    if (!eitherKeyDown(first, second)) {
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
    direction = {};
    if (movementPushed(DIK_UP, DIK_W, forwardKeyHeld, &Vector3::z, saved)) {
        direction.z += 1.0f;
    }
    if (movementPushed(DIK_DOWN, DIK_S, backwardKeyHeld, &Vector3::z, saved)) {
        direction.z -= 1.0f;
    }
    if (movementPushed(DIK_RIGHT, DIK_D, rightKeyHeld, &Vector3::x, saved)) {
        direction.x += 1.0f;
    }
    if (movementPushed(DIK_LEFT, DIK_A, leftKeyHeld, &Vector3::x, saved)) {
        direction.x -= 1.0f;
    }
    if (movementPushed(DIK_E, DIK_PRIOR, upKeyHeld, &Vector3::y, saved)) {
        direction.y += 1.0f;
    }
    if (movementPushed(DIK_Q, DIK_NEXT, downKeyHeld, &Vector3::y, saved)) {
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
