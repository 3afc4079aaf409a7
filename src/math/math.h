// SPDX-License-Identifier: Zlib
#pragma once

// The program's view of the package's math: the types without their namespace, and the
// routines under the graphics utility library's names whose results the camera's rules are
// written in, each an out-pointer first that it also returns. They are one line each over the
// package's own functions and operators.

#include "vantorel/math.h"

using vantorel::Color4;
using vantorel::Matrix4;
using vantorel::Quaternion;
using vantorel::Vector2;
using vantorel::Vector3;
using vantorel::Vector4;

using vantorel::DEGREES_TO_RADIANS;
using vantorel::RADIANS_TO_DEGREES;

using vantorel::cross;
using vantorel::dot;

inline Vector2* D3DXVec2Normalize(Vector2* out, const Vector2* v) {
    *out = vantorel::normalize(*v);
    return out;
}

inline Vector3* D3DXVec3Normalize(Vector3* out, const Vector3* v) {
    *out = vantorel::normalize(*v);
    return out;
}

inline Vector4* D3DXVec4Normalize(Vector4* out, const Vector4* v) {
    *out = vantorel::normalize(*v);
    return out;
}

inline Matrix4* D3DXMatrixIdentity(Matrix4* out) {
    *out = Matrix4::identity();
    return out;
}

// out = m1 * m2; out may alias either operand.
inline Matrix4* D3DXMatrixMultiply(Matrix4* out, const Matrix4* m1, const Matrix4* m2) {
    *out = *m1 * *m2;
    return out;
}

// out = q2 (x) q1: the rotation q1 followed by q2. out may alias either operand.
inline Quaternion* D3DXQuaternionMultiply(Quaternion* out, const Quaternion* q1,
                                          const Quaternion* q2) {
    *out = *q2 * *q1;
    return out;
}

inline Quaternion* D3DXQuaternionRotationAxis(Quaternion* out, const Vector3* axis, float angle) {
    *out = Quaternion::fromAxisAngle(*axis, angle);
    return out;
}

inline Quaternion* D3DXQuaternionRotationYawPitchRoll(Quaternion* out, float yaw, float pitch,
                                                      float roll) {
    *out = Quaternion::fromYawPitchRoll(yaw, pitch, roll);
    return out;
}

inline Quaternion* D3DXQuaternionNormalize(Quaternion* out, const Quaternion* q) {
    *out = vantorel::normalize(*q);
    return out;
}

inline Matrix4* D3DXMatrixRotationQuaternion(Matrix4* out, const Quaternion* q) {
    *out = Matrix4::rotation(*q);
    return out;
}

inline Quaternion* D3DXQuaternionRotationMatrix(Quaternion* out, const Matrix4* matrix) {
    *out = vantorel::quaternionFromMatrix(*matrix);
    return out;
}
