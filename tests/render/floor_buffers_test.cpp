// SPDX-License-Identifier: Zlib
#include "render/floor_buffers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "platform/scripted/script.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Checks what initFloor asks of the device, using the script's log of calls and its copies of the
// vertex data and declaration. Each test starts with a working device and an empty log, runs
// initFloor, then compares the log, the uploaded bytes or the error text. The declaration and
// buffer are globals, so a test that runs initFloor repeatedly has to release and null them
// between runs.
class InitFloor : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running without a device.
        ASSERT_TRUE(initD3D());
        // Drops the calls made by initD3D, so that the log can be compared whole with those of
        // initFloor.
        script().calls.clear();
    }

    // Turns the outcome into text: the exception's message, or "no error" if initFloor returns,
    // which matches none of the expected failures.
    static std::string initFloorError() {
        try {
            initFloor();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "no error";
    }
};

void expectElement(const D3DVERTEXELEMENT9& e, WORD offset, BYTE type, BYTE usage) {
    EXPECT_EQ(e.Stream, 0);
    EXPECT_EQ(e.Offset, offset);
    EXPECT_EQ(e.Type, type);
    EXPECT_EQ(e.Method, D3DDECLMETHOD_DEFAULT);
    EXPECT_EQ(e.Usage, usage);
    EXPECT_EQ(e.UsageIndex, 0);
}

}  // namespace

TEST_F(InitFloor, UploadsTheSixteenBySixteenFloorIntoAManagedBuffer) {
    initFloor();

    // 288 bytes are 6 vertices of 48: position 12, texture coordinate 8, normal 12 and tangent 16.
    EXPECT_THAT(script().calls,
                ElementsAre("device.CreateVertexDeclaration(4)",
                            "device.CreateVertexBuffer(288, 0x0, 0x0, 1, null)",
                            "vertexBuffer.Lock(0, 0, 0x0)", "vertexBuffer.Unlock()"));
    ASSERT_EQ(script().vertexBufferBytes.size(), 288u);
    FloorVertex uploaded[6];
    std::memcpy(uploaded, script().vertexBufferBytes.data(), sizeof uploaded);
    const Vector3 corners[6] = {{-8, 0, 8},  {8, 0, 8}, {-8, 0, -8},
                                {-8, 0, -8}, {8, 0, 8}, {8, 0, -8}};
    // The texture repeats 8 times over 16 units, so one repeat covers 2 units of floor.
    const Vector2 texCoords[6] = {{0, 0}, {8, 0}, {0, 8}, {0, 8}, {8, 0}, {8, 8}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(uploaded[i].pos.x, corners[i].x);
        EXPECT_EQ(uploaded[i].pos.y, corners[i].y);
        EXPECT_EQ(uploaded[i].pos.z, corners[i].z);
        EXPECT_EQ(uploaded[i].texCoord.x, texCoords[i].x);
        EXPECT_EQ(uploaded[i].texCoord.y, texCoords[i].y);
        EXPECT_EQ(uploaded[i].normal.y, 1.0f);
        EXPECT_EQ(uploaded[i].tangent.x, 1.0f);
        EXPECT_EQ(uploaded[i].tangent.w, 1.0f);
    }
    // The bytes the device received, bit for bit, not values that compare equal.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    EXPECT_EQ(std::memcmp(uploaded, floorVertices, sizeof uploaded), 0);
}

TEST_F(InitFloor, DeclaresPositionTextureCoordinateNormalAndTangent) {
    initFloor();

    const std::vector<D3DVERTEXELEMENT9>& elements = script().vertexElements;
    ASSERT_EQ(elements.size(), 4u);
    expectElement(elements[0], 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION);
    // Each offset is the sum of the sizes before it: 12 after three floats, 20 after two more, 32
    // after another three. A change to the layout of FloorVertex has to be matched here.
    expectElement(elements[1], 12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD);
    expectElement(elements[2], 20, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL);
    expectElement(elements[3], 32, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TANGENT);
}

TEST_F(InitFloor, EachFailingStepThrowsItsTextAndKeepsWhatWasCreatedForCleanup) {
    struct Failure {
        const char* key;
        const char* text;
        bool declarationKept;
        bool bufferKept;
    };
    // Listed in the order initFloor takes its steps: whatever was created before the failing step
    // must still be held in its global.
    const std::vector<Failure> failures = {
        {"device.CreateVertexDeclaration", "Failed to create floor vertex declaration.", false,
         false},
        {"device.CreateVertexBuffer", "Failed to create floor vertex buffer.", true, false},
        {"vertexBuffer.Lock", "Failed to lock floor vertex buffer.", true, true},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.key);
        // A scripted failure is used up by one call, so it does not reach into the next round.
        script().fail(failure.key);

        EXPECT_EQ(initFloorError(), failure.text);

        EXPECT_EQ(floorVertexDeclaration != nullptr, failure.declarationKept);
        EXPECT_EQ(floorVertexBuffer != nullptr, failure.bufferKept);
        // A buffer whose Lock failed was never locked, so it must not be unlocked either.
        EXPECT_THAT(script().callsStartingWith("vertexBuffer.Unlock"), IsEmpty());
        // Without this the next round would find the old pointers, and its checks for null would
        // say nothing about that round.
        if (floorVertexDeclaration) {
            floorVertexDeclaration->Release();
            floorVertexDeclaration = nullptr;
        }
        if (floorVertexBuffer) {
            floorVertexBuffer->Release();
            floorVertexBuffer = nullptr;
        }
        script().calls.clear();
    }
}
