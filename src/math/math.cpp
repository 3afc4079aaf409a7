// SPDX-License-Identifier: Zlib
#include "vantorel/math.h"

#include <cmath>

namespace vantorel {

// Holds the parts of the vector, quaternion and projection math that mostly need square roots or
// trigonometry. Both field-of-view projections turn their angle into x and y scales and leave the
// matrix to perspectiveFromScales, while the axis-angle and matrix conversions rely on the
// normalize overloads. No state is kept, so calls may come in any order.
float length(Vector3 v) {
    return std::sqrt(dot(v, v));
}

Vector2 normalize(Vector2 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length == 0.0f ? Vector2{} : Vector2{v.x / length, v.y / length};
}

Vector3 normalize(Vector3 v) {
    const float length = std::sqrt(dot(v, v));
    return length == 0.0f ? Vector3{} : v / length;
}

Vector4 normalize(const Vector4& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
    return length == 0.0f ? Vector4{}
                          : Vector4{v.x / length, v.y / length, v.z / length, v.w / length};
}

Quaternion Quaternion::fromAxisAngle(Vector3 axis, float angleRadians) {
    const Vector3 n = normalize(axis);
    // Half the angle, because q v q* applies q twice: a quarter turn about +z gives (0, 0, 0.7071,
    // 0.7071).
    const float s = std::sin(angleRadians / 2.0f);
    return {n.x * s, n.y * s, n.z * s, std::cos(angleRadians / 2.0f)};
}

Quaternion Quaternion::fromYawPitchRoll(float yawRadians, float pitchRadians, float rollRadians) {
    const float sY = std::sin(yawRadians / 2.0f), cY = std::cos(yawRadians / 2.0f);
    const float sP = std::sin(pitchRadians / 2.0f), cP = std::cos(pitchRadians / 2.0f);
    const float sR = std::sin(rollRadians / 2.0f), cR = std::cos(rollRadians / 2.0f);
    // The product yaw * pitch * roll multiplied out; the rightmost factor acts first.
    return {sY * cP * sR + cY * sP * cR, sY * cP * cR - cY * sP * sR, cY * cP * sR - sY * sP * cR,
            cY * cP * cR + sY * sP * sR};
}

Quaternion normalize(const Quaternion& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Has no zero case, unlike the vector overloads: a zero quaternion gives 0 / 0.
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

Quaternion quaternionFromMatrix(const Matrix4& m) {
    const float trace = m(1, 1) + m(2, 2) + m(3, 3);
    Quaternion q;
    // Take the root of the largest of w, x, y, z first, so the divisions stay well conditioned.
    if (trace > 0.0f) {
        // For a unit quaternion the trace is 4w^2 - 1; the identity has trace 3, so s = 4 and w =
        // 1.
        const float s = 2.0f * std::sqrt(1.0f + trace);  // 4w
        // m23 - m32 is 4xw, so dividing by 4w leaves x.
        q = {(m(2, 3) - m(3, 2)) / s, (m(3, 1) - m(1, 3)) / s, (m(1, 2) - m(2, 1)) / s, s / 4.0f};
    } else if (m(1, 1) >= m(2, 2) && m(1, 1) >= m(3, 3)) {
        // A half turn about x has diagonal 1, -1, -1: s = 4, x = 1 and the rest 0.
        const float s = 2.0f * std::sqrt(1.0f + m(1, 1) - m(2, 2) - m(3, 3));  // 4x
        q = {s / 4.0f, (m(1, 2) + m(2, 1)) / s, (m(1, 3) + m(3, 1)) / s, (m(2, 3) - m(3, 2)) / s};
    } else if (m(2, 2) >= m(3, 3)) {
        const float s = 2.0f * std::sqrt(1.0f + m(2, 2) - m(1, 1) - m(3, 3));  // 4y
        q = {(m(1, 2) + m(2, 1)) / s, s / 4.0f, (m(2, 3) + m(3, 2)) / s, (m(3, 1) - m(1, 3)) / s};
    } else {
        const float s = 2.0f * std::sqrt(1.0f + m(3, 3) - m(1, 1) - m(2, 2));  // 4z
        q = {(m(1, 3) + m(3, 1)) / s, (m(2, 3) + m(3, 2)) / s, s / 4.0f, (m(1, 2) - m(2, 1)) / s};
    }
    // Removes the small length error that rounding in m leaves.
    return normalize(q);
}

Matrix4 perspectiveFovY(float fovyRadians, float aspect, float zNear, float zFar) {
    const float yScale = 1.0f / std::tan(fovyRadians / 2.0f);
    // With a 90 degree angle and aspect 2, yScale is 1 and xScale 0.5.
    return perspectiveFromScales(yScale / aspect, yScale, zNear, zFar);
}

Matrix4 perspectiveFovX(float fovxRadians, float aspect, float zNear, float zFar) {
    const float xScale = 1.0f / std::tan(fovxRadians / 2.0f);
    return perspectiveFromScales(xScale, xScale * aspect, zNear, zFar);
}

Matrix4 perspectiveFromScales(float xScale, float yScale, float zNear, float zFar) {
    Matrix4 p;
    p(1, 1) = xScale;
    p(2, 2) = yScale;
    // zNear and zFar must differ. With 1 and 5, m33 = 1.25 and m43 = -1.25: z = 1 gives 0, z = 5
    // gives 5 / 5 = 1.
    p(3, 3) = zFar / (zFar - zNear);
    // Copies z into w for the perspective division.
    p(3, 4) = 1.0f;
    p(4, 3) = -zNear * zFar / (zFar - zNear);
    return p;
}

}  // namespace vantorel
