// SPDX-License-Identifier: Zlib
#pragma once

/// @file
/// Single-precision vectors, quaternions and 4 x 4 matrices. Matrices are row-major and act on
/// row vectors: p' = p * M, so in A * B the transform A acts first and a translation sits in
/// row 4. The routines keep the names of the graphics utility library whose results they
/// reproduce, so the camera reads the same as the rules it follows.

/// The camera package: math, the quaternion camera and the motion smoothing filter.
namespace vantorel {

/// Two floats, used by value.
struct Vector2 {
    float x = 0.0f;  ///< x
    float y = 0.0f;  ///< y
};

/// Three floats, used by value: a point or a direction.
struct Vector3 {
    float x = 0.0f;  ///< x
    float y = 0.0f;  ///< y
    float z = 0.0f;  ///< z
};

/// Four floats, used by value.
struct Vector4 {
    float x = 0.0f;  ///< x
    float y = 0.0f;  ///< y
    float z = 0.0f;  ///< z
    float w = 0.0f;  ///< w
};

/// A colour, each channel nominally 0 to 1.
struct Color4 {
    float r = 0.0f;  ///< red
    float g = 0.0f;  ///< green
    float b = 0.0f;  ///< blue
    float a = 0.0f;  ///< alpha
};

/// A rotation when of unit length: (x, y, z) is the vector part, w the scalar part.
struct Quaternion {
    float x = 0.0f;  ///< x
    float y = 0.0f;  ///< y
    float z = 0.0f;  ///< z
    float w = 0.0f;  ///< w
};

/// A 4 x 4 row-major matrix acting on row vectors; all zero when default-constructed.
struct Matrix4 {
    float m[4][4] = {};  ///< m[row][column], both counted from 0

    /// Element mRC: row and column counted from 1.
    constexpr float& operator()(int row, int col) { return m[row - 1][col - 1]; }
    /// Element mRC: row and column counted from 1.
    constexpr float operator()(int row, int col) const { return m[row - 1][col - 1]; }
};

/// Multiplies degrees into radians.
inline constexpr float DEGREES_TO_RADIANS = 0.017453292f;
/// Multiplies radians into degrees.
inline constexpr float RADIANS_TO_DEGREES = 57.295776f;

/// Component-wise difference.
constexpr Vector2 operator-(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}

/// Component-wise sum.
constexpr Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
/// Component-wise difference.
constexpr Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
/// Scales every component.
constexpr Vector3 operator*(Vector3 v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
/// Scales every component.
constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}
/// Divides every component.
constexpr Vector3 operator/(Vector3 v, float s) {
    return {v.x / s, v.y / s, v.z / s};
}

/// a x b = (ay*bz - az*by, az*bx - ax*bz, ax*by - ay*bx)
constexpr Vector3 cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
/// The dot product.
constexpr float dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// v divided by its Euclidean length; a zero-length vector becomes the zero vector. Returns out.
Vector2* D3DXVec2Normalize(Vector2* out, const Vector2* v);
/// v divided by its Euclidean length; a zero-length vector becomes the zero vector. Returns out.
Vector3* D3DXVec3Normalize(Vector3* out, const Vector3* v);
/// v divided by its Euclidean length; a zero-length vector becomes the zero vector. Returns out.
Vector4* D3DXVec4Normalize(Vector4* out, const Vector4* v);

/// Writes the identity matrix. Returns out.
Matrix4* D3DXMatrixIdentity(Matrix4* out);

/// out = m1 * m2 (the ordinary product); out may alias either operand. Returns out.
Matrix4* D3DXMatrixMultiply(Matrix4* out, const Matrix4* m1, const Matrix4* m2);

/// out = q2 (x) q1 (Hamilton product): the rotation q1 followed by q2, so that the matrix of
/// the result is the matrix of q1 times the matrix of q2. out may alias either operand.
Quaternion* D3DXQuaternionMultiply(Quaternion* out, const Quaternion* q1, const Quaternion* q2);

/// (n * sin(angle / 2), cos(angle / 2)) with n the axis scaled to unit length; angle in
/// radians.
Quaternion* D3DXQuaternionRotationAxis(Quaternion* out, const Vector3* axis, float angle);

/// Angles in radians; the matrix of the result is Rz(roll) * Rx(pitch) * Ry(yaw): roll first,
/// then pitch, then yaw.
Quaternion* D3DXQuaternionRotationYawPitchRoll(Quaternion* out, float yaw, float pitch, float roll);

/// q divided by its length; q must not be zero.
Quaternion* D3DXQuaternionNormalize(Quaternion* out, const Quaternion* q);

/// The rotation matrix of a unit quaternion: a row vector v turned by q is v * M.
Matrix4* D3DXMatrixRotationQuaternion(Matrix4* out, const Quaternion* q);

/// A unit quaternion whose rotation matrix equals the upper 3 x 3 of matrix, a pure rotation.
Quaternion* D3DXQuaternionRotationMatrix(Quaternion* out, const Matrix4* matrix);

}  // namespace vantorel
