// SPDX-License-Identifier: Zlib
#pragma once

#include <cstddef>

#include "math/math.h"

// One vertex of the floor, laid out exactly as the vertex buffer holds it.
struct FloorVertex {
    Vector3 pos;
    Vector2 texCoord;
    Vector3 normal;
    Vector4 tangent;  // unit tangent along growing u; w is the handedness, +1 or -1
};

static_assert(sizeof(FloorVertex) == 48);
static_assert(offsetof(FloorVertex, pos) == 0);
static_assert(offsetof(FloorVertex, texCoord) == 12);
static_assert(offsetof(FloorVertex, normal) == 20);
static_assert(offsetof(FloorVertex, tangent) == 32);

// Two triangles (a list of six vertices) facing along normal, width along up x normal and
// height along up, textured from 0 to uRepeat and vRepeat. The inputs are used at the length
// they have; nothing is normalised.
void generateQuad(const Vector3& center, const Vector3& normal, const Vector3& up, float width,
                  float height, float uRepeat, float vRepeat, FloorVertex (&out)[6]);

// The triangle's unit tangent along growing u, with the handedness of its tangent frame in w.
// A texture mapping with no area gives the tangent (1, 0, 0).
Vector4 computeTangent(const Vector3& pos0, const Vector3& pos1, const Vector3& pos2,
                       const Vector2& tex0, const Vector2& tex1, const Vector2& tex2,
                       const Vector3& normal);
