// SPDX-License-Identifier: Zlib
#pragma once

// The floor's vertices in the device's managed pool, with the declaration that describes them.

#include "platform/direct3d.h"
#include "render/floor_geometry.h"

inline constexpr int FLOOR_VERTEX_COUNT = 6;

extern FloorVertex floorVertices[FLOOR_VERTEX_COUNT];
extern IDirect3DVertexDeclaration9* floorVertexDeclaration;
extern IDirect3DVertexBuffer9* floorVertexBuffer;

// Builds the floor and uploads it; throws std::runtime_error with the failing step's text.
void initFloor();
