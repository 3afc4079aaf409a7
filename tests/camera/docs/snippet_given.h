// SPDX-License-Identifier: Zlib
#pragma once

// What the C++ blocks of docs/camera.md take as given: the headers a program of the package
// includes, and a camera with the input a frame brings.

#include <epoxy/gl.h>
#include <vantorel/camera.h>
#include <vantorel/glm.h>
#include <vantorel/smoothing_filter.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

using namespace vantorel;

// The locals of every block.
#define VANTOREL_SNIPPET_GIVEN                                       \
    [[maybe_unused]] Camera camera;                                  \
    [[maybe_unused]] const float aspect = 16.0f / 9.0f;              \
    [[maybe_unused]] const float frameSeconds = 1.0f / 60.0f;        \
    [[maybe_unused]] const bool forwardHeld = true;                  \
    [[maybe_unused]] const float mouseDx = 3.0f;                     \
    [[maybe_unused]] const float mouseDy = -1.0f;                    \
    [[maybe_unused]] const int wheelNotches = 1;                     \
    [[maybe_unused]] const Vector3 playerPosition{1.0f, 0.0f, 2.0f}; \
    [[maybe_unused]] const GLuint program = 0;                       \
    [[maybe_unused]] float mappedUniforms[16] = {};
