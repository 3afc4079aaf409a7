// SPDX-License-Identifier: Zlib
#pragma once

/// @file
/// Single-precision vectors, quaternions and 4 x 4 matrices, used by value. Matrices are
/// row-major and act on row vectors: p' = p * M, so in A * B the transform A acts first and a
/// translation sits in row 4. The memory of a Matrix4 is that of the same transform as a
/// column-major matrix for column vectors (GLM's glm::mat4, OpenGL's and GLSL's mat4): it
/// uploads to a shader without transposing.

#include "vantorel/export.h"

/// The camera package: math, the quaternion camera and the motion smoothing filters.
namespace vantorel {

/// Two floats.
struct Vector2 {
    float x = 0.0f;  ///< x
    float y = 0.0f;  ///< y
};

/// Three floats: a point or a direction.
struct Vector3 {
    float x = 0.0f;  ///< x
    float y = 0.0f;  ///< y
    float z = 0.0f;  ///< z
};

/// Four floats: a point in homogeneous coordinates, say.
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

/// A rotation when of unit length: (x, y, z) is the vector part, w the scalar part. The
/// product a * b is the Hamilton product: the rotation b, then a (as in GLM); `q * v` turns
/// the vector v.
struct Quaternion {
    float x = 0.0f;  ///< x
    float y = 0.0f;  ///< y
    float z = 0.0f;  ///< z
    float w = 0.0f;  ///< w

    /// No rotation, (0, 0, 0, 1).
    static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    /// The turn by angleRadians about axis, which need not be of unit length; a zero axis
    /// gives (0, 0, 0, cos(angle / 2)). A positive angle turns +z toward +x about +y, and +x
    /// toward +y about +z.
    VANTOREL_CAMERA_API static Quaternion fromAxisAngle(Vector3 axis, float angleRadians);
    /// Roll about z first, then pitch about x, then yaw about y; angles in radians.
    VANTOREL_CAMERA_API static Quaternion fromYawPitchRoll(float yawRadians, float pitchRadians,
                                                           float rollRadians);
};

/// A 4 x 4 matrix acting on row vectors, all zero when default-constructed. Elements are
/// named as in the usual notation m11 ... m44: `m(row, column)` with both counted from 1, so
/// m(4, 1) is the x translation. data() gives the 16 floats row by row.
class Matrix4 {
  public:
    /// All sixteen elements zero.
    constexpr Matrix4() = default;
    /// The elements row by row: Matrix4 m = {{{m11, m12, m13, m14}, {m21, ...}, ...}}.
    // Implicit, so that a matrix written out in braces reads as a plain struct's would.
    // NOLINTNEXTLINE(google-explicit-constructor)
    constexpr Matrix4(const float (&rows)[4][4]) {
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) {
                elements_[row][col] = rows[row][col];
            }
        }
    }

    /// Ones on the diagonal.
    static constexpr Matrix4 identity() {
        Matrix4 m;
        for (int i = 1; i <= 4; ++i) {
            m(i, i) = 1.0f;
        }
        return m;
    }
    /// The rotation matrix of a unit quaternion: v * rotation(q) turns the row vector v as
    /// q * v does.
    static constexpr Matrix4 rotation(const Quaternion& q);

    /// Element m(row, column), both from 1 to 4.
    constexpr float& operator()(int row, int column) { return elements_[row - 1][column - 1]; }
    /// Element m(row, column), both from 1 to 4.
    constexpr float operator()(int row, int column) const { return elements_[row - 1][column - 1]; }

    /// The 16 elements row by row: m11, m12, ... m44. For glUniformMatrix4fv(..., GL_FALSE,
    /// m.data()) and glm::make_mat4(m.data()).
    constexpr float* data() { return &elements_[0][0]; }
    /// The 16 elements row by row.
    constexpr const float* data() const { return &elements_[0][0]; }

  private:
    float elements_[4][4] = {};
};

/// Multiplies degrees into radians.
inline constexpr float DEGREES_TO_RADIANS = 0.017453292f;
/// Multiplies radians into degrees.
inline constexpr float RADIANS_TO_DEGREES = 57.295776f;

// ---- vectors ---------------------------------------------------------------------------------

/// Component-wise sum.
constexpr Vector2 operator+(Vector2 a, Vector2 b) {
    return {a.x + b.x, a.y + b.y};
}
/// Component-wise difference.
constexpr Vector2 operator-(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}
/// Scales every component.
constexpr Vector2 operator*(Vector2 v, float s) {
    return {v.x * s, v.y * s};
}
/// Scales every component.
constexpr Vector2 operator*(float s, Vector2 v) {
    return v * s;
}
/// Exact comparison.
constexpr bool operator==(Vector2 a, Vector2 b) {
    return a.x == b.x && a.y == b.y;
}
/// Exact comparison.
constexpr bool operator!=(Vector2 a, Vector2 b) {
    return !(a == b);
}

/// Component-wise sum.
constexpr Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
/// Component-wise difference.
constexpr Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
/// Every component negated.
constexpr Vector3 operator-(Vector3 v) {
    return {-v.x, -v.y, -v.z};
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
/// Exact comparison.
constexpr bool operator==(Vector3 a, Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
/// Exact comparison.
constexpr bool operator!=(Vector3 a, Vector3 b) {
    return !(a == b);
}

/// Exact comparison.
constexpr bool operator==(const Vector4& a, const Vector4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
/// Exact comparison.
constexpr bool operator!=(const Vector4& a, const Vector4& b) {
    return !(a == b);
}

/// Exact comparison.
constexpr bool operator==(const Color4& a, const Color4& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
/// Exact comparison.
constexpr bool operator!=(const Color4& a, const Color4& b) {
    return !(a == b);
}

/// a x b = (ay*bz - az*by, az*bx - ax*bz, ax*by - ay*bx)
constexpr Vector3 cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
/// The dot product.
constexpr float dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// The Euclidean length.
VANTOREL_CAMERA_API float length(Vector3 v);
/// v divided by its Euclidean length; a zero-length vector becomes the zero vector.
VANTOREL_CAMERA_API Vector2 normalize(Vector2 v);
/// v divided by its Euclidean length; a zero-length vector becomes the zero vector.
VANTOREL_CAMERA_API Vector3 normalize(Vector3 v);
/// v divided by its Euclidean length; a zero-length vector becomes the zero vector.
VANTOREL_CAMERA_API Vector4 normalize(const Vector4& v);

// ---- quaternions -----------------------------------------------------------------------------

/// The Hamilton product a b: the rotation b followed by a, so (a * b) * v == a * (b * v).
/// For row-vector matrices that reads Matrix4::rotation(a * b) == rotation(b) * rotation(a).
constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
/// v turned by the unit quaternion q, q v q*: the same as the row vector v * rotation(q).
constexpr Vector3 operator*(const Quaternion& q, Vector3 v) {
    const Vector3 u{q.x, q.y, q.z};
    const Vector3 t = 2.0f * cross(u, v);
    return v + q.w * t + cross(u, t);
}
/// Exact comparison; q and -q are the same rotation but compare unequal.
constexpr bool operator==(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
/// Exact comparison.
constexpr bool operator!=(const Quaternion& a, const Quaternion& b) {
    return !(a == b);
}
/// The inverse rotation of a unit quaternion: (-x, -y, -z, w).
constexpr Quaternion conjugate(const Quaternion& q) {
    return {-q.x, -q.y, -q.z, q.w};
}
/// The four-component dot product.
constexpr float dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
/// q divided by its length; q must not be zero.
VANTOREL_CAMERA_API Quaternion normalize(const Quaternion& q);
/// A unit quaternion whose rotation matrix equals the upper 3 x 3 of m, which must be a pure
/// rotation there; of q and -q it may give either.
VANTOREL_CAMERA_API Quaternion quaternionFromMatrix(const Matrix4& m);

// ---- matrices --------------------------------------------------------------------------------

constexpr Matrix4 Matrix4::rotation(const Quaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix4 m;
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
    return m;
}

/// The ordinary product: with row vectors, a acts first.
constexpr Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
    Matrix4 product;
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 4; ++col) {
            float sum = 0.0f;
            for (int k = 1; k <= 4; ++k) {
                sum += a(row, k) * b(k, col);
            }
            product(row, col) = sum;
        }
    }
    return product;
}
/// The row vector v transformed: v * m.
constexpr Vector4 operator*(const Vector4& v, const Matrix4& m) {
    return {v.x * m(1, 1) + v.y * m(2, 1) + v.z * m(3, 1) + v.w * m(4, 1),
            v.x * m(1, 2) + v.y * m(2, 2) + v.z * m(3, 2) + v.w * m(4, 2),
            v.x * m(1, 3) + v.y * m(2, 3) + v.z * m(3, 3) + v.w * m(4, 3),
            v.x * m(1, 4) + v.y * m(2, 4) + v.z * m(3, 4) + v.w * m(4, 4)};
}
/// Exact comparison of all sixteen elements.
constexpr bool operator==(const Matrix4& a, const Matrix4& b) {
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 4; ++col) {
            if (a(row, col) != b(row, col)) {
                return false;
            }
        }
    }
    return true;
}
/// Exact comparison.
constexpr bool operator!=(const Matrix4& a, const Matrix4& b) {
    return !(a == b);
}
/// Rows become columns.
constexpr Matrix4 transpose(const Matrix4& m) {
    Matrix4 t;
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 4; ++col) {
            t(col, row) = m(row, col);
        }
    }
    return t;
}

/// A left-handed perspective projection by the vertical field of view, in radians, and width
/// over height: depth 0 at zNear and 1 at zFar after the division by w = z. The same as
/// glm::perspectiveLH_ZO.
VANTOREL_CAMERA_API Matrix4 perspectiveFovY(float fovyRadians, float aspect, float zNear,
                                            float zFar);
/// The same projection given by the horizontal field of view, in radians.
VANTOREL_CAMERA_API Matrix4 perspectiveFovX(float fovxRadians, float aspect, float zNear,
                                            float zFar);
/// The left-handed zero-to-one projection with the given scales of x and y: m11 = xScale,
/// m22 = yScale, m33 = zFar / (zFar - zNear), m34 = 1, m43 = -zNear * zFar / (zFar - zNear).
VANTOREL_CAMERA_API Matrix4 perspectiveFromScales(float xScale, float yScale, float zNear,
                                                  float zFar);

}  // namespace vantorel
