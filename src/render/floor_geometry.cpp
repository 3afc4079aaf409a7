// SPDX-License-Identifier: Zlib
#include "render/floor_geometry.h"

#include <cmath>

namespace {

// Texture mappings whose determinant is below this have no usable direction.
constexpr float DEGENERATE_DETERMINANT = 1e-6f;

Vector3 normalized(const Vector3& v) {
    Vector3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

Vector2 normalized(const Vector2& v) {
    Vector2 out;
    D3DXVec2Normalize(&out, &v);
    return out;
}

// The tangent with the handedness of its frame: -1 where normal x tangent opposes the
// bitangent, so the shader can rebuild the bitangent from the other two.
Vector4 withHandedness(const Vector3& tangent, const Vector3& bitangent, const Vector3& normal) {
    const float w = dot(cross(normal, tangent), bitangent) < 0.0f ? -1.0f : 1.0f;
    return {tangent.x, tangent.y, tangent.z, w};
}

}  // namespace

void generateQuad(const Vector3& center, const Vector3& normal, const Vector3& up, float width,
                  float height, float uRepeat, float vRepeat, FloorVertex (&out)[6]) {
    const Vector2 t0{0.0f, 0.0f};
    const Vector2 t1{uRepeat, 0.0f};
    const Vector2 t2{0.0f, vRepeat};
    const Vector2 t3{uRepeat, vRepeat};

    const Vector3 side = cross(up, normal);
    const Vector3 h = height * up;
    const Vector3 w = width * side;

    // u grows from the +side edge, v from the +up edge.
    const Vector3 a = center + h / 2.0f + w / 2.0f;
    const Vector3 b = center + h / 2.0f - w / 2.0f;
    const Vector3 c = a - h;
    const Vector3 d = b - h;

    // Both triangles wind clockwise seen from where the normal points; they share B-C.
    const Vector4 tangent1 = computeTangent(a, b, c, t0, t1, t2, normal);
    const Vector4 tangent2 = computeTangent(c, b, d, t2, t1, t3, normal);

    out[0] = {a, t0, normal, tangent1};
    out[1] = {b, t1, normal, tangent1};
    out[2] = {c, t2, normal, tangent1};
    out[3] = {c, t2, normal, tangent2};
    out[4] = {b, t1, normal, tangent2};
    out[5] = {d, t3, normal, tangent2};
}

Vector4 computeTangent(const Vector3& pos0, const Vector3& pos1, const Vector3& pos2,
                       const Vector2& tex0, const Vector2& tex1, const Vector2& tex2,
                       const Vector3& normal) {
    const Vector3 e1 = normalized(pos1 - pos0);
    const Vector3 e2 = normalized(pos2 - pos0);
    const Vector2 d1 = normalized(tex1 - tex0);
    const Vector2 d2 = normalized(tex2 - tex0);

    const float det = d1.x * d2.y - d2.x * d1.y;
    if (std::abs(det) < DEGENERATE_DETERMINANT) {
        return withHandedness({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, normal);
    }

    const float r = 1.0f / det;
    const Vector3 t = r * (d2.y * e1 - d1.y * e2);
    Vector4 tangent{t.x, t.y, t.z, 0.0f};
    D3DXVec4Normalize(&tangent, &tangent);
    const Vector3 bitangent = normalized(r * (d1.x * e2 - d2.x * e1));
    return withHandedness({tangent.x, tangent.y, tangent.z}, bitangent, normal);
}
