// SPDX-License-Identifier: Zlib
#pragma once

// The camera's set-up at start-up and its driving every frame: the mouse turns it, the
// movement keys move it, and it is kept inside a box over the floor.

#include "camera/camera.h"
#include "math/math.h"

// Its y is also the lowest height and the height restored on leaving flight.
inline constexpr Vector3 CAMERA_START_POSITION{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 CAMERA_ACCELERATION{8.0f, 8.0f, 8.0f};
inline constexpr Vector3 CAMERA_MAX_VELOCITY{2.0f, 2.0f, 2.0f};
// Degrees per second that the left and right keys yaw in flight.
inline constexpr float FLIGHT_KEY_YAW_RATE = 100.0f;

// A game controller's left stick pushes a movement once it is more than halfway out past its
// dead zone in that direction; its right stick, pushed fully, looks as this much mouse motion
// a second would (120 degrees a second at the start's rotation speed).
inline constexpr float STICK_PUSH_THRESHOLD = 0.5f;
inline constexpr float STICK_LOOK_MOTION_PER_SECOND = 400.0f;

// The projection: horizontal field of view in degrees, near and far planes.
inline constexpr float CAMERA_FOVX = 90.0f;
inline constexpr float CAMERA_ZNEAR = 0.1f;
inline constexpr float CAMERA_ZFAR = 100.0f;

// The box the camera stays in: the floor's edges, from the start height up to 4.
extern Vector3 cameraBoundsMin;
extern Vector3 cameraBoundsMax;

// Whether the camera flies; the behaviour switch inverts it and passes it to setFlightMode.
extern bool flightModeEnabled;

// Projection for the client area, first person at the start position, movement limits.
void setupCamera();

// Turns the camera by this frame's mouse motion and right stick, moves it by the movement
// keys, the left stick and the shoulder buttons, and keeps it inside the bounds.
void updateCamera(float elapsedTimeSec);

// The pushed direction (right, up, forward; each -1, 0 or 1) from the movement keys and the
// controller. A movement pushed first in this frame first stops the camera on that axis.
void movementDirectionFromKeys(Vector3& direction);

// Puts the camera back inside the bounds; its velocity is left as it is.
void clampCameraToBounds();

// Flight keeps position and orientation; leaving it levels the camera at the start height.
void setFlightMode(bool enabled);
