// SPDX-License-Identifier: Zlib
#pragma once

// The program's camera: the library's camera type under the program's own names, and the one
// instance every part of the program turns, moves and reads.

#include "math/math.h"
#include "vantorel/camera.h"

using vantorel::Camera;
using vantorel::CameraBehavior;
using vantorel::FirstPerson;
using vantorel::Flight;
using vantorel::WORLD_X_AXIS;
using vantorel::WORLD_Y_AXIS;

// Constant-initialised before main runs; never torn down.
inline constinit Camera camera;
