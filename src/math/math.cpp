// SPDX-License-Identifier: Zlib
#include "vantorel/math.h"

#include <cmath>

namespace vantorel {

namespace {

// a (x) b, the Hamilton product.
Quaternion hamilton(const Quaternion& a, const Quaternion& b) {
    // The order of the operands matters: with a = (1, 0, 0, 0) and b = (0, 1, 0, 0) only a.x * b.y
    // remains and z is 1, while swapping them makes z -1.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

}  // namespace

Vector2* D3DXVec2Normalize(Vector2* out, const Vector2* v) {
    // (3, 4) has length 5 and becomes (0.6, 0.8). The test for exactly zero keeps 0 / 0 from
    // putting NaN into the result.
    const float length = std::sqrt(v->x * v->x + v->y * v->y);
    *out = length == 0.0f ? Vector2{} : Vector2{v->x / length, v->y / length};
    return out;
}

Vector3* D3DXVec3Normalize(Vector3* out, const Vector3* v) {
    const float length = std::sqrt(dot(*v, *v));
    *out = length == 0.0f ? Vector3{} : *v / length;
    return out;
}

Vector4* D3DXVec4Normalize(Vector4* out, const Vector4* v) {
    const float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w);
    *out = length == 0.0f ? Vector4{}
                          : Vector4{v->x / length, v->y / length, v->z / length, v->w / length};
    return out;
}

Matrix4* D3DXMatrixIdentity(Matrix4* out) {
    *out = Matrix4{};
    for (int i = 1; i <= 4; ++i) {
        (*out)(i, i) = 1.0f;
    }
    return out;
}

Matrix4* D3DXMatrixMultiply(Matrix4* out, const Matrix4* m1, const Matrix4* m2) {
    // Summed into a local matrix, because writing to out directly would overwrite elements of m1
    // or m2 that later sums still read when out aliases one of them.
    Matrix4 product;
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 4; ++col) {
            float sum = 0.0f;
            for (int k = 1; k <= 4; ++k) {
                sum += (*m1)(row, k) * (*m2)(k, col);
            }
            product(row, col) = sum;
        }
    }
    *out = product;
    return out;
}

Quaternion* D3DXQuaternionMultiply(Quaternion* out, const Quaternion* q1, const Quaternion* q2) {
    *out = hamilton(*q2, *q1);
    return out;
}

Quaternion* D3DXQuaternionRotationAxis(Quaternion* out, const Vector3* axis, float angle) {
    // The axis may have any length except zero: (0, 0, 2) with a quarter turn gives about (0, 0,
    // 0.707, 0.707). A zero axis stays zero and leaves only the cosine in w.
    Vector3 n;
    D3DXVec3Normalize(&n, axis);
    const float s = std::sin(angle / 2.0f);
    *out = {n.x * s, n.y * s, n.z * s, std::cos(angle / 2.0f)};
    return out;
}

Quaternion* D3DXQuaternionRotationYawPitchRoll(Quaternion* out, float yaw, float pitch,
                                               float roll) {
    // The expanded product yaw (x) pitch (x) roll of three single-axis quaternions, about y, x and
    // z. As the right-hand factor acts first, roll comes first.
    const float sY = std::sin(yaw / 2.0f), cY = std::cos(yaw / 2.0f);
    const float sP = std::sin(pitch / 2.0f), cP = std::cos(pitch / 2.0f);
    const float sR = std::sin(roll / 2.0f), cR = std::cos(roll / 2.0f);
    *out = {sY * cP * sR + cY * sP * cR, sY * cP * cR - cY * sP * sR, cY * cP * sR - sY * sP * cR,
            cY * cP * cR + sY * sP * sR};
    return out;
}

Quaternion* D3DXQuaternionNormalize(Quaternion* out, const Quaternion* q) {
    const float length = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
    *out = {q->x / length, q->y / length, q->z / length, q->w / length};
    return out;
}

Matrix4* D3DXMatrixRotationQuaternion(Matrix4* out, const Quaternion* q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    Matrix4& m = *out;
    // Clears row 4 and column 4 too, so the result carries no translation once m44 is set.
    m = Matrix4{};
    // These terms hold for unit length only. A quarter turn about z has z = w = 0.707, so m11 is 0
    // and m12 is 1, and the row vector (1, 0, 0) turns into (0, 1, 0).
    m(1, 1) = 1.0f - 2.0f * (y * y + z * z);
    m(1, 2) = 2.0f * (x * y + z * w);
    m(1, 3) = 2.0f * (x * z - y * w);
    m(2, 1) = 2.0f * (x * y - z * w);
    m(2, 2) = 1.0f - 2.0f * (x * x + z * z);
    m(2, 3) = 2.0f * (y * z + x * w);
    m(3, 1) = 2.0f * (x * z + y * w);
    m(3, 2) = 2.0f * (y * z - x * w);
    m(3, 3) = 1.0f - 2.0f * (x * x + y * y);
    m(4, 4) = 1.0f;
    return out;
}

Quaternion* D3DXQuaternionRotationMatrix(Quaternion* out, const Matrix4* matrix) {
    const Matrix4& m = *matrix;
    // For a rotation the trace is 4w² - 1, so a positive one means that w is beyond 0.5 in size
    // and can be divided by.
    const float trace = m(1, 1) + m(2, 2) + m(3, 3);
    Quaternion q;
    // Take the root of the largest of w, x, y, z first, so the divisions stay well conditioned.
    if (trace > 0.0f) {
        const float s = 2.0f * std::sqrt(1.0f + trace);  // 4w
        // m23 - m32 is 4xw, so dividing by 4w leaves x. For a quarter turn about z the trace is 1,
        // s is 2.828 and z is 2 / 2.828 = 0.707.
        q = {(m(2, 3) - m(3, 2)) / s, (m(3, 1) - m(1, 3)) / s, (m(1, 2) - m(2, 1)) / s, s / 4.0f};
    } else if (m(1, 1) >= m(2, 2) && m(1, 1) >= m(3, 3)) {
        const float s = 2.0f * std::sqrt(1.0f + m(1, 1) - m(2, 2) - m(3, 3));  // 4x
        // Here the sums give the other vector parts, as m12 + m21 is 4xy, and the difference gives
        // w. A half turn about x has the diagonal 1, -1, -1, so s is 4 and q is (1, 0, 0, 0).
        q = {s / 4.0f, (m(1, 2) + m(2, 1)) / s, (m(1, 3) + m(3, 1)) / s, (m(2, 3) - m(3, 2)) / s};
    } else if (m(2, 2) >= m(3, 3)) {
        const float s = 2.0f * std::sqrt(1.0f + m(2, 2) - m(1, 1) - m(3, 3));  // 4y
        q = {(m(1, 2) + m(2, 1)) / s, s / 4.0f, (m(2, 3) + m(3, 2)) / s, (m(3, 1) - m(1, 3)) / s};
    } else {
        const float s = 2.0f * std::sqrt(1.0f + m(3, 3) - m(1, 1) - m(2, 2));  // 4z
        q = {(m(1, 3) + m(3, 1)) / s, (m(2, 3) + m(3, 2)) / s, s / 4.0f, (m(1, 2) - m(2, 1)) / s};
    }
    // Removes the rounding error left in the length. q and -q have the same matrix; the positive
    // root picks the one whose directly computed component is positive.
    return D3DXQuaternionNormalize(out, &q);
}

}  // namespace vantorel
