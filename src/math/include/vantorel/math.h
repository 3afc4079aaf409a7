// SPDX-License-Identifier: Zlib
#pragma once

// Single-precision vectors, quaternions and 4 x 4 matrices. Matrices are row-major and act on
// row vectors: p' = p * M, so in A * B the transform A acts first and a translation sits in
// row 4. The routines keep the names of the graphics utility library whose results they
// reproduce, so the camera reads the same as the rules it follows.

namespace vantorel {

struct Vector2 {
    float x = 0.0f, y = 0.0f;
};

struct Vector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Vector4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

struct Color4 {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// (x, y, z) is the vector part, w the scalar part.
struct Quaternion {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

struct Matrix4 {
    float m[4][4] = {};

    // Element mRC: row and column counted from 1.
    constexpr float& operator()(int row, int col) { return m[row - 1][col - 1]; }
    constexpr float operator()(int row, int col) const { return m[row - 1][col - 1]; }
};

inline constexpr float DEGREES_TO_RADIANS = 0.017453292f;
inline constexpr float RADIANS_TO_DEGREES = 57.295776f;

constexpr Vector2 operator-(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}

constexpr Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator*(Vector3 v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}
constexpr Vector3 operator/(Vector3 v, float s) {
    return {v.x / s, v.y / s, v.z / s};
}

// a x b = (ay*bz - az*by, az*bx - ax*bz, ax*by - ay*bx)
constexpr Vector3 cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr float dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Each divides by the Euclidean length; a zero-length vector becomes the zero vector.
Vector2* D3DXVec2Normalize(Vector2* out, const Vector2* v);
Vector3* D3DXVec3Normalize(Vector3* out, const Vector3* v);
Vector4* D3DXVec4Normalize(Vector4* out, const Vector4* v);

Matrix4* D3DXMatrixIdentity(Matrix4* out);

// out = m1 * m2 (the ordinary product). out may alias either operand.
Matrix4* D3DXMatrixMultiply(Matrix4* out, const Matrix4* m1, const Matrix4* m2);

// out = q2 (x) q1 (Hamilton product): the rotation q1 followed by q2, so that the matrix of
// the result is the matrix of q1 times the matrix of q2. out may alias either operand.
Quaternion* D3DXQuaternionMultiply(Quaternion* out, const Quaternion* q1, const Quaternion* q2);

// (n * sin(angle / 2), cos(angle / 2)) with n the axis scaled to unit length; angle in radians.
Quaternion* D3DXQuaternionRotationAxis(Quaternion* out, const Vector3* axis, float angle);

// Angles in radians; the matrix of the result is Rz(roll) * Rx(pitch) * Ry(yaw).
Quaternion* D3DXQuaternionRotationYawPitchRoll(Quaternion* out, float yaw, float pitch, float roll);

// q divided by its length.
Quaternion* D3DXQuaternionNormalize(Quaternion* out, const Quaternion* q);

// The rotation matrix of a unit quaternion: a row vector v turned by q is v * M.
Matrix4* D3DXMatrixRotationQuaternion(Matrix4* out, const Quaternion* q);

// A unit quaternion whose rotation matrix equals the upper 3 x 3 of m, a pure rotation.
Quaternion* D3DXQuaternionRotationMatrix(Quaternion* out, const Matrix4* m);

}  // namespace vantorel
