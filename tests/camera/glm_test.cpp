// SPDX-License-Identifier: Zlib
// The package against GLM: its projections are GLM's left-handed zero-to-one ones, its view
// matrix is glm::lookAtLH's, and vantorel/glm.h carries vectors, quaternions and matrices
// across unchanged.
#include <gtest/gtest.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "camera/camera.h"
#include "vantorel/glm.h"

namespace {

using vantorel::fromGlm;
using vantorel::toGlm;

// Compares float by float in memory order, transposing neither side. Ours is stored row by row and
// GLM's column by column, so equal floats mean that our row-vector matrix is GLM's column-vector
// one. The index in a failure message is the flat one: float 12 is (4, 1) in ours and [3][0] in
// GLM's.
void expectSameMatrix(const Matrix4& ours, const glm::mat4& theirs, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(ours.data()[i], glm::value_ptr(theirs)[i], tolerance) << "float " << i;
    }
}

// The angle has no direction of its own: one test below takes it as the vertical field of view,
// another as the horizontal.
struct Frustum {
    float fovDegrees, aspect, zNear, zFar;
};

constexpr Frustum FRUSTUMS[] = {{90, 16.0f / 9.0f, 0.1f, 100},
                                {60, 4.0f / 3.0f, 0.5f, 50},
                                {30, 1, 1, 1000},
                                {120, 0.5f, 0.01f, 10}};

}  // namespace

TEST(GlmProjection, ByVerticalFieldOfViewIsPerspectiveLhZo) {
    for (const Frustum& f : FRUSTUMS) {
        SCOPED_TRACE(f.fovDegrees);
        vantorel::Camera cam;
        cam.setPerspectiveFovY(f.fovDegrees, f.aspect, f.zNear, f.zFar);
        const glm::mat4 theirs =
            glm::perspectiveLH_ZO(glm::radians(f.fovDegrees), f.aspect, f.zNear, f.zFar);
        expectSameMatrix(cam.getProjectionMatrix(), theirs, 1e-6f * std::abs(theirs[0][0]) + 1e-6f);
    }
}

TEST(GlmProjection, ByHorizontalFieldOfViewSpansThatAngleAcross) {
    for (const Frustum& f : FRUSTUMS) {
        SCOPED_TRACE(f.fovDegrees);
        vantorel::Camera cam;
        cam.setPerspectiveFovX(f.fovDegrees, f.aspect, f.zNear, f.zFar);
        // Half the height is half the width divided by the aspect, so the tangents are divided,
        // not the angles: 90 degrees across at 16:9 gives 2 * atan(1 / 1.778), about 58.7 degrees
        // of height.
        const float fovy = 2.0f * std::atan(std::tan(glm::radians(f.fovDegrees) / 2.0f) / f.aspect);
        const glm::mat4 theirs = glm::perspectiveLH_ZO(fovy, f.aspect, f.zNear, f.zFar);
        expectSameMatrix(cam.getProjectionMatrix(), theirs, 4e-6f * std::abs(theirs[1][1]));
        // The edge of the picture, x = 1 after the division by w, lies at half the angle.
        EXPECT_NEAR(std::atan(1.0f / cam.getProjectionMatrix()(1, 1)) * 2.0f,
                    glm::radians(f.fovDegrees), 1e-5f);
    }
}

TEST(GlmProjection, ThePrograms90DegreesAt16By9SpanLessAcrossThanTheFovXOne) {
    Camera program;
    program.perspective(90.0f, 16.0f / 9.0f, 0.1f, 100.0f);
    vantorel::Camera zoomed;
    zoomed.setPerspectiveFovXZoomedByAspect(90.0f, 16.0f / 9.0f, 0.1f, 100.0f);
    EXPECT_EQ(zoomed.getProjectionMatrix(), program.getProjectionMatrix());
    // An x scale of 16/9 puts the picture's edge at a tangent of 9/16, about 58.7 degrees across
    // instead of 90.
    EXPECT_FLOAT_EQ(program.getProjectionMatrix()(1, 1), 16.0f / 9.0f);
    // The honest horizontal projection gives 90 degrees across and keeps the proportions.
    vantorel::Camera honest;
    honest.setPerspectiveFovX(90.0f, 16.0f / 9.0f, 0.1f, 100.0f);
    EXPECT_FLOAT_EQ(honest.getProjectionMatrix()(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(honest.getProjectionMatrix()(2, 2), 16.0f / 9.0f);
}

TEST(GlmView, IsLookAtLhAfterAnyTurn) {
    vantorel::Camera cam;
    cam.setPosition({1, 2, -3});
    const struct {
        float heading, pitch, roll;
    } turns[] = {{0, 0, 0}, {30, -20, 0}, {-75, 40, 25}, {170, 10, -60}};
    for (const auto& t : turns) {
        // The turns add up on the one camera, so each row starts from the orientation the rows
        // before it left.
        cam.rotate(t.heading, t.pitch, t.roll);
        const Vector3 eye = cam.getPosition();
        // GLM works out its x axis from the forward and up vectors, so a match also depends on the
        // camera's own axes being perpendicular and left-handed.
        const glm::mat4 theirs =
            glm::lookAtLH(toGlm(eye), toGlm(eye + cam.getZAxis()), toGlm(cam.getYAxis()));
        expectSameMatrix(cam.getViewMatrix(), theirs, 2e-6f);
    }
}

TEST(GlmConversion, CarriesEveryTypeAcrossAndBackUnchanged) {
    const Vector2 v2{1.5f, -2};
    const Vector3 v3{1.5f, -2, 3.25f};
    const Vector4 v4{1.5f, -2, 3.25f, 7};
    const Quaternion q = Quaternion::fromAxisAngle({1, 2, 3}, 0.7f);
    Matrix4 m = Matrix4::rotation(q);
    m(4, 1) = 5;
    // A round trip cannot notice a swap made in both directions; the next test compares what the
    // converted values mean.
    EXPECT_EQ(fromGlm(toGlm(v2)), v2);
    EXPECT_EQ(fromGlm(toGlm(v3)), v3);
    EXPECT_EQ(fromGlm(toGlm(v4)), v4);
    EXPECT_EQ(fromGlm(toGlm(q)), q);
    EXPECT_EQ(fromGlm(toGlm(m)), m);
    // The translation a row vector finds in row 4 is GLM's fourth column.
    EXPECT_EQ(toGlm(m)[3][0], 5.0f);
}

TEST(GlmConversion, MeansTheSameRotationsAndProducts) {
    const Quaternion a = Quaternion::fromAxisAngle({1, 2, 3}, 0.7f);
    const Quaternion b = Quaternion::fromYawPitchRoll(0.3f, -1.1f, 2.5f);
    const Vector3 v{0.3f, -1.0f, 2.0f};
    const Vector3 theirs = fromGlm(toGlm(a) * toGlm(v));
    const Vector3 ours = a * v;
    EXPECT_NEAR(ours.x, theirs.x, 2e-6f);
    EXPECT_NEAR(ours.y, theirs.y, 2e-6f);
    EXPECT_NEAR(ours.z, theirs.z, 2e-6f);
    const Quaternion product = fromGlm(toGlm(a) * toGlm(b));
    // For unit quaternions a dot product of 1 means equal components. The negated quaternion,
    // though the same rotation, would give -1 and fail.
    EXPECT_NEAR(vantorel::dot(product, a * b), 1.0f, 2e-6f);
    expectSameMatrix(Matrix4::rotation(a), glm::mat4_cast(toGlm(a)), 2e-6f);
    // Row vectors one way, column vectors the other: the same floats.
    const Matrix4 ra = Matrix4::rotation(a);
    const Matrix4 rb = Matrix4::rotation(b);
    // Both sides turn by a first: v * ra * rb for a row vector, rb * ra * v for a column vector,
    // hence the swapped factors. The quaternion product above keeps its order.
    expectSameMatrix(ra * rb, toGlm(rb) * toGlm(ra), 2e-6f);
}
