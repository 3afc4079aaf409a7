// SPDX-License-Identifier: Zlib
#pragma once

/// @file
/// Conversions to and from GLM's types, for programs that use GLM; include it after GLM is
/// at hand (it includes GLM's own headers). Nothing else of the package needs GLM.
///
/// The layouts agree: a Matrix4 for row vectors holds in memory the same sixteen floats as the
/// glm::mat4 of the same transform for column vectors, so toGlm(m) multiplies as M * v in GLM
/// and GLSL. A Quaternion and a glm::quat with the same x, y, z and w are the same rotation,
/// and q * v turns a vector the same way in both. The camera is left-handed: its view matrix
/// is glm::lookAtLH's and its projections are glm::perspectiveLH_ZO's.

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "vantorel/math.h"

namespace vantorel {

/// The same two floats.
inline glm::vec2 toGlm(Vector2 v) {
    return {v.x, v.y};
}
/// The same three floats.
inline glm::vec3 toGlm(Vector3 v) {
    return {v.x, v.y, v.z};
}
/// The same four floats.
inline glm::vec4 toGlm(const Vector4& v) {
    return {v.x, v.y, v.z, v.w};
}
/// The same rotation; glm::quat's constructor takes w first.
inline glm::quat toGlm(const Quaternion& q) {
    return glm::quat(q.w, q.x, q.y, q.z);
}
/// The same transform, for column vectors: the same sixteen floats in memory.
inline glm::mat4 toGlm(const Matrix4& m) {
    return glm::make_mat4(m.data());
}

/// The same two floats.
inline Vector2 fromGlm(const glm::vec2& v) {
    return {v.x, v.y};
}
/// The same three floats.
inline Vector3 fromGlm(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
/// The same four floats.
inline Vector4 fromGlm(const glm::vec4& v) {
    return {v.x, v.y, v.z, v.w};
}
/// The same rotation.
inline Quaternion fromGlm(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
/// The same transform, for row vectors.
inline Matrix4 fromGlm(const glm::mat4& m) {
    Matrix4 out;
    const float* elements = glm::value_ptr(m);
    for (int i = 0; i < 16; ++i) {
        out.data()[i] = elements[i];
    }
    return out;
}

}  // namespace vantorel
