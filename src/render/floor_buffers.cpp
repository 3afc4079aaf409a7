// SPDX-License-Identifier: Zlib
#include "render/floor_buffers.h"

#include <cstring>
#include <stdexcept>

#include "gfx/device.h"

// Generates the floor's six vertices in system memory and copies them into a vertex buffer beside
// the declaration that describes their layout. initFloor drives it all: generateQuad fills the
// array, the declaration and buffer are created, and the upload comes last because it reads the
// array and locks the buffer. The device must exist before that call. drawFloor later binds both
// globals.
FloorVertex floorVertices[FLOOR_VERTEX_COUNT] = {};
IDirect3DVertexDeclaration9* floorVertexDeclaration = nullptr;
IDirect3DVertexBuffer9* floorVertexBuffer = nullptr;

// A 16 x 16 square in the plane y = 0, facing up, with the texture repeated 8 times each way.
constexpr Vector3 FLOOR_CENTER{0.0f, 0.0f, 0.0f};
constexpr Vector3 FLOOR_NORMAL{0.0f, 1.0f, 0.0f};
constexpr Vector3 FLOOR_UP{0.0f, 0.0f, 1.0f};
constexpr float FLOOR_SIZE = 16.0f;
// One repeat covers 16 / 8 = 2 units of floor.
constexpr float FLOOR_TEXTURE_REPEAT = 8.0f;

constexpr UINT FLOOR_BYTES = sizeof floorVertices;

// The offsets 0, 12, 20 and 32 must match FloorVertex, whose static_asserts pin the same numbers.
constexpr D3DVERTEXELEMENT9 FLOOR_VERTEX_ELEMENTS[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 20, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 32, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    D3DDECL_END,
};

static void uploadFloorVertices() {
    void* data = nullptr;
    // Offset 0 with size 0 locks the whole buffer.
    if (FAILED(floorVertexBuffer->Lock(0, 0, &data, 0))) {
        throw std::runtime_error("Failed to lock floor vertex buffer.");
    }
    std::memcpy(data, floorVertices, FLOOR_BYTES);
    floorVertexBuffer->Unlock();
}

void initFloor() {
    generateQuad(FLOOR_CENTER, FLOOR_NORMAL, FLOOR_UP, FLOOR_SIZE, FLOOR_SIZE, FLOOR_TEXTURE_REPEAT,
                 FLOOR_TEXTURE_REPEAT, floorVertices);
    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (FAILED(device->CreateVertexDeclaration(FLOOR_VERTEX_ELEMENTS, &declaration))) {
        throw std::runtime_error("Failed to create floor vertex declaration.");
    }
    floorVertexDeclaration = declaration;
    IDirect3DVertexBuffer9* buffer = nullptr;
    // Direct3D keeps a system copy of a managed buffer, so a device reset does not require a new
    // upload.
    if (FAILED(device->CreateVertexBuffer(FLOOR_BYTES, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr))) {
        throw std::runtime_error("Failed to create floor vertex buffer.");
    }
    floorVertexBuffer = buffer;
    uploadFloorVertices();
}
