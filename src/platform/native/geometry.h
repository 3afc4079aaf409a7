// SPDX-License-Identifier: Zlib
#pragma once

// The device's geometry: vertex declarations, vertex buffers in GL buffer objects, and the
// bindings that DrawPrimitive reads. Native-internal: app code never includes this.

#include "platform/direct3d.h"

class NativeVertexDeclaration;
class NativeVertexBuffer;

// What SetVertexDeclaration and SetStreamSource bound, read by DrawPrimitive. The pointers do
// not own: a declaration or buffer unbinds itself from its device when it is destroyed, and
// each holds a reference on the device, so the device outlives everything bound here.
struct GeometryState {
    NativeVertexDeclaration* declaration = nullptr;
    NativeVertexBuffer* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
};

// Vertex inputs meet by usage: an effect binds the attribute it names for a usage to that
// usage's location, and a declaration feeds its elements to the same locations.
inline constexpr int POSITION_ATTRIBUTE = 0;
inline constexpr int TEXCOORD0_ATTRIBUTE = 1;
inline constexpr int NORMAL_ATTRIBUTE = 2;
inline constexpr int TANGENT_ATTRIBUTE = 3;

// The location for a declaration element's usage and usage index; -1 for one no effect reads.
int vertexAttributeLocation(BYTE usage, BYTE usageIndex);
