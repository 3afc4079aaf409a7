// SPDX-License-Identifier: Zlib
#pragma once

// The device's geometry: vertex declarations, vertex buffers in GL buffer objects, and the
// bindings that DrawPrimitive reads. Backend-internal: app code never includes this.

#include "platform/common/vertex_attributes.h"
#include "platform/direct3d.h"

class GlVertexDeclaration;
class GlVertexBuffer;

// What SetVertexDeclaration and SetStreamSource bound, read by DrawPrimitive. The pointers do
// not own: a declaration or buffer unbinds itself from its device when it is destroyed, and
// each holds a reference on the device, so the device outlives everything bound here.
struct GeometryState {
    GlVertexDeclaration* declaration = nullptr;
    GlVertexBuffer* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
};
