// SPDX-License-Identifier: Zlib
#include "render/floor_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math/vector_checks.h"

namespace {

constexpr float NEAR = 1e-6f;

struct QuadInput {
    Vector3 center{0, 0, 0};
    Vector3 normal{0, 1, 0};
    Vector3 up{0, 0, 1};
    float width = 16, height = 16, uRepeat = 8, vRepeat = 8;
};

struct Quad {
    FloorVertex v[6];
};

Quad generate(const QuadInput& in) {
    Quad quad;
    generateQuad(in.center, in.normal, in.up, in.width, in.height, in.uRepeat, in.vRepeat, quad.v);
    return quad;
}

Vector3 unit(const Vector3& v) {
    return v / std::sqrt(dot(v, v));
}

Vector3 xyz(const Vector4& v) {
    return {v.x, v.y, v.z};
}

}  // namespace

TEST(GenerateQuad, TheFloorIsSixExactVertices) {
    struct Expected {
        Vector3 pos;
        float u, v;
    };
    const Expected expected[6] = {
        {{-8, 0, 8}, 0, 0},  {{8, 0, 8}, 8, 0}, {{-8, 0, -8}, 0, 8},
        {{-8, 0, -8}, 0, 8}, {{8, 0, 8}, 8, 0}, {{8, 0, -8}, 8, 8},
    };
    const Quad floor = generate({});
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expectVectorEq(floor.v[i].pos, expected[i].pos);
        EXPECT_EQ(floor.v[i].texCoord.x, expected[i].u);
        EXPECT_EQ(floor.v[i].texCoord.y, expected[i].v);
        expectVectorEq(floor.v[i].normal, {0, 1, 0});
        expectVectorEq(floor.v[i].tangent, {1, 0, 0, 1});
    }
}

// Every quad faces along its normal, winds clockwise seen from there (both triangles), and
// carries a unit tangent along growing u with a right-handed frame.
TEST(GenerateQuad, FacesTheNormalWithTangentsAlongU) {
    const float s = 0.6f, c = 0.8f;
    struct Case {
        const char* name;
        QuadInput input;
    };
    const Case cases[] = {
        {"floor", {}},
        {"wall facing -z", {{1, 2, 3}, {0, 0, -1}, {0, 1, 0}, 4, 2, 3, 1}},
        {"tilted", {{0, 1, 0}, {0, c, s}, {0, s, -c}, 10, 6, 5, 2}},
        {"ceiling", {{0, 4, 0}, {0, -1, 0}, {1, 0, 0}, 8, 8, 2, 2}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const Quad quad = generate(tc.input);
        const Vector3 normal = unit(tc.input.normal);
        for (int first : {0, 3}) {
            const FloorVertex* tri = quad.v + first;
            const Vector3 facing = cross(tri[1].pos - tri[0].pos, tri[2].pos - tri[0].pos);
            expectVectorNear(unit(facing), normal, NEAR);

            const Vector4& tangent = tri[0].tangent;
            EXPECT_EQ(tri[1].tangent.x, tangent.x);
            EXPECT_EQ(tri[2].tangent.z, tangent.z);
            EXPECT_NEAR(dot(xyz(tangent), xyz(tangent)), 1.0f, NEAR);
            EXPECT_NEAR(dot(xyz(tangent), normal), 0.0f, NEAR);
            EXPECT_EQ(tangent.w, 1.0f);
        }
        // Vertex 1 lies uRepeat further along u than vertex 0, at the same v.
        expectVectorNear(xyz(quad.v[0].tangent), unit(quad.v[1].pos - quad.v[0].pos), NEAR);
        expectVectorNear(xyz(quad.v[3].tangent), unit(quad.v[5].pos - quad.v[3].pos), NEAR);
    }
}

TEST(GenerateQuad, UsesTheInputsAtTheLengthTheyHave) {
    QuadInput input;
    input.normal = {0, 2, 0};
    const Quad quad = generate(input);
    expectVectorEq(quad.v[0].pos, {-16, 0, 8});
    expectVectorEq(quad.v[5].pos, {16, 0, -8});
    for (const FloorVertex& vertex : quad.v) {
        expectVectorEq(vertex.normal, {0, 2, 0});
        expectVectorEq(vertex.tangent, {1, 0, 0, 1});
    }
}

TEST(GenerateQuad, WidthRunsAcrossAndHeightAlongUp) {
    QuadInput input;
    input.width = 16;
    input.height = 4;
    const Quad quad = generate(input);
    expectVectorEq(quad.v[0].pos, {-8, 0, 2});
    expectVectorEq(quad.v[1].pos, {8, 0, 2});
    expectVectorEq(quad.v[2].pos, {-8, 0, -2});
    expectVectorEq(quad.v[5].pos, {8, 0, -2});
}

TEST(GenerateQuad, AMirroredMappingFlipsTangentAndHandedness) {
    QuadInput input;
    input.uRepeat = -8;
    for (const FloorVertex& vertex : generate(input).v) {
        expectVectorEq(vertex.tangent, {-1, 0, 0, -1});
    }
}

// With no u extent there is no direction to follow: the tangent is (1, 0, 0), and its
// handedness, (normal x (1, 0, 0)) . (0, 1, 0), is the sign of normal.z.
TEST(GenerateQuad, ADegenerateMappingFallsBackToTheXAxis) {
    struct Case {
        Vector3 normal, up;
        float handedness;
    };
    const Case cases[] = {
        {{0, 0, -1}, {0, 1, 0}, -1},   {{0.6f, 0, -0.8f}, {0, 1, 0}, -1},
        {{0, 0, 1}, {0, 1, 0}, 1},     {{0, 1, 0}, {0, 0, 1}, 1},  // dot product exactly 0
        {{0, 1, -0.0f}, {0, 0, 1}, 1},  // negative zero is not below zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.normal.x << ", " << c.normal.y << ", " << c.normal.z);
        QuadInput input;
        input.normal = c.normal;
        input.up = c.up;
        input.uRepeat = 0;
        for (const FloorVertex& vertex : generate(input).v) {
            expectVectorEq(vertex.tangent, {1, 0, 0, c.handedness});
        }
    }
}

TEST(ComputeTangent, AHandednessProductOfExactlyZeroIsPositive) {
    // The normal lies along the tangent, so normal x tangent is the zero vector.
    const Vector4 tangent =
        computeTangent({0, 0, 0}, {2, 0, 0}, {0, 0, -2}, {0, 0}, {1, 0}, {0, 1}, {1, 0, 0});
    expectVectorEq(tangent, {1, 0, 0, 1});
}

TEST(ComputeTangent, IgnoresHowFarTheTextureAndTheTriangleStretch) {
    const Vector4 tangent =
        computeTangent({0, 0, 0}, {0, 0, 3}, {0, 5, 0}, {2, 2}, {2, 9}, {-40, 2}, {1, 0, 0});
    // u grows toward -y (pos2), v toward +z (pos1).
    EXPECT_NEAR(tangent.x, 0.0f, NEAR);
    EXPECT_NEAR(tangent.y, -1.0f, NEAR);
    EXPECT_NEAR(tangent.z, 0.0f, NEAR);
    EXPECT_EQ(tangent.w, -1.0f);
}

// Edges and texture differences are each scaled to unit length before they are combined, so
// a skewed triangle gets the tangent of its unit directions, not of its raw extents.
TEST(ComputeTangent, CombinesUnitEdgesAndUnitTextureSteps) {
    const Vector4 tangent =
        computeTangent({0, 0, 0}, {4, 0, 0}, {1, 0, 1}, {0, 0}, {1, 1}, {0, 2}, {0, 1, 0});
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR(tangent.x, half, NEAR);
    EXPECT_NEAR(tangent.y, 0.0f, NEAR);
    EXPECT_NEAR(tangent.z, -half, NEAR);
}
