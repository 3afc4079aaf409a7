// SPDX-License-Identifier: Zlib
// The package's own surface: value types with operators, named functions, one index base.
#include <gtest/gtest.h>

#include <cmath>

#include "math/math.h"
#include "math/vector_checks.h"

namespace {

using vantorel::conjugate;
using vantorel::normalize;
using vantorel::transpose;

// About 17 times the float epsilon, for values near 1. Checks that chain several products allow
// four times as much.
constexpr float TOLERANCE = 2e-6f;

// A matrix whose every element differs: mRC = 10 * R + C.
constexpr Matrix4 numbered() {
    Matrix4 m;
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 4; ++col) {
            // A swapped row and column shows at once: m(1, 4) is 14 and m(4, 1) is 41.
            m(row, col) = static_cast<float>(10 * row + col);
        }
    }
    return m;
}

// The axis need not have unit length, as with {1, 2, 3}. The tests rely on fromAxisAngle to give a
// unit quaternion all the same.
Quaternion turn(Vector3 axis, float angle) {
    return Quaternion::fromAxisAngle(axis, angle);
}

// The row vector (v, 0) times m, back to three components.
Vector3 timesMatrix(Vector3 v, const Matrix4& m) {
    // A w of 0 keeps row 4, the translation, out of the result, so only the turning part acts.
    const Vector4 r = Vector4{v.x, v.y, v.z, 0.0f} * m;
    return {r.x, r.y, r.z};
}

}  // namespace

// The static_asserts are settled when the file is compiled; at run time the test has nothing left
// to do. Exact comparison works because the values are small whole numbers.
TEST(MathSurface, WorksInConstantExpressions) {
    constexpr Vector3 a{1, 2, 3};
    static_assert(a + a - a == a && -a * 2.0f == Vector3{-2, -4, -6} && a / 2.0f != a);
    static_assert(Vector2{1, 2} + Vector2{1, 1} == Vector2{2, 3});
    static_assert(cross(Vector3{1, 0, 0}, Vector3{0, 1, 0}) == Vector3{0, 0, 1});
    static_assert(Matrix4::identity() * numbered() == numbered());
    static_assert(transpose(numbered())(1, 4) == 41.0f);
    static_assert(Quaternion::identity() * Quaternion{1, 2, 3, 4} == Quaternion{1, 2, 3, 4});
    static_assert(Matrix4::rotation(Quaternion::identity()) == Matrix4::identity());
    // The vector picks row 1 plus row 4: 11 + 41 = 52, 12 + 42 = 54, and so on.
    static_assert(Vector4{1, 0, 0, 1} * numbered() == Vector4{52, 54, 56, 58});
}

TEST(MathSurface, ElementsCountFromOneAndLieRowByRow) {
    const Matrix4 m = numbered();
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 4; ++col) {
            // For example m(2, 3), which is 23, lies at index 1 * 4 + 2 = 6.
            EXPECT_EQ(m.data()[(row - 1) * 4 + (col - 1)], m(row, col)) << "m" << row << col;
        }
    }
    EXPECT_EQ(m(4, 1), 41.0f);
    // No padding or extra members, so the data is 16 floats in a row.
    EXPECT_EQ(sizeof(Matrix4), 16 * sizeof(float));
    // Written out row by row, as the notation reads.
    constexpr Matrix4 rows{
        {{11, 12, 13, 14}, {21, 22, 23, 24}, {31, 32, 33, 34}, {41, 42, 43, 44}}};
    static_assert(rows == numbered());
}

TEST(MathSurface, EqualityIsExact) {
    Matrix4 almost = numbered();
    // One float step below 32 is already unequal; no tolerance hides in the operator.
    almost(3, 2) = std::nextafter(almost(3, 2), 0.0f);
    EXPECT_NE(almost, numbered());
    EXPECT_EQ(numbered(), numbered());
    EXPECT_NE((Vector3{0, 0, 1}), (Vector3{0, 0, std::nextafter(1.0f, 2.0f)}));
    // Both quaternions stand for the same turn, yet they compare unequal because the components
    // are what counts.
    EXPECT_NE((Quaternion{0, 0, 0, 1}), (Quaternion{0, 0, 0, -1}));
    EXPECT_EQ((Color4{1, 0.5f, 0, 1}), (Color4{1, 0.5f, 0, 1}));
}

TEST(MathSurface, MatrixProductActsLeftFirstAsTheNamedRoutineDoes) {
    const Matrix4 a = Matrix4::rotation(turn({1, 2, 3}, 0.7f));
    Matrix4 b = Matrix4::rotation(turn({0, 1, 0}, -1.2f));
    // An x translation in row 4 makes b more than a rotation, so the product's last row is tested
    // as well.
    b(4, 1) = 5.0f;
    Matrix4 viaRoutine;
    D3DXMatrixMultiply(&viaRoutine, &a, &b);
    EXPECT_EQ(a * b, viaRoutine);
    // A point through a then b: a acts first.
    const Vector4 p{1, 2, 3, 1};
    const Vector4 once = (p * a) * b;
    const Vector4 combined = p * (a * b);
    EXPECT_NEAR(once.x, combined.x, 4 * TOLERANCE);
    EXPECT_NEAR(once.y, combined.y, 4 * TOLERANCE);
    EXPECT_NEAR(once.z, combined.z, 4 * TOLERANCE);
    // Exact, because the last column of both matrices is 0, 0, 0, 1 and w is therefore just 1 * 1.
    EXPECT_EQ(combined.w, 1.0f);
}

TEST(MathSurface, QuaternionProductIsHamiltonsAndTurnsRightmostFirst) {
    const Quaternion a = turn({1, 2, 3}, 0.7f);
    const Quaternion b = turn({-2, 0.5f, 1}, 2.1f);
    // The named routine takes the first rotation first.
    Quaternion viaRoutine;
    // The arguments are swapped against a * b: b, the turn that acts first, comes first here.
    D3DXQuaternionMultiply(&viaRoutine, &b, &a);
    EXPECT_EQ(a * b, viaRoutine);

    const Vector3 v{0.3f, -1.0f, 2.0f};
    expectVectorNear((a * b) * v, a * (b * v), 4 * TOLERANCE);
    // For row-vector matrices the same composition reads the other way round.
    const Matrix4 product = Matrix4::rotation(b) * Matrix4::rotation(a);
    const Matrix4 ofProduct = Matrix4::rotation(a * b);
    // Rows and columns 1 to 3 hold the whole turn; neither matrix has a translation to compare.
    for (int row = 1; row <= 3; ++row) {
        for (int col = 1; col <= 3; ++col) {
            EXPECT_NEAR(ofProduct(row, col), product(row, col), 4 * TOLERANCE);
        }
    }
}

TEST(MathSurface, QuaternionTurnsAVectorAsItsMatrixTurnsARowVector) {
    const Quaternion qs[] = {turn({0, 1, 0}, 1.5707964f), turn({1, 2, 3}, 0.7f),
                             Quaternion::fromYawPitchRoll(0.3f, -1.1f, 2.5f)};
    const Vector3 vs[] = {{1, 0, 0}, {0, 0, 1}, {0.3f, -1.0f, 2.0f}};
    for (const Quaternion& q : qs) {
        for (const Vector3& v : vs) {
            expectVectorNear(q * v, timesMatrix(v, Matrix4::rotation(q)), 4 * TOLERANCE);
            // The conjugate of a unit quaternion is the opposite turn, so v must come back.
            expectVectorNear(conjugate(q) * (q * v), v, 4 * TOLERANCE);
        }
    }
    // A positive turn about +y takes +z to +x.
    expectVectorNear(turn({0, 1, 0}, 1.5707964f) * Vector3{0, 0, 1}, {1, 0, 0}, TOLERANCE);
}

TEST(MathSurface, NamedFunctionsGiveWhatTheNamedRoutinesGive) {
    // A 3-4-5 triangle: the length is 5 and the normalized vector {0, 0.6, 0.8}.
    const Vector3 v{0, 3, 4};
    Vector3 routine;
    D3DXVec3Normalize(&routine, &v);
    expectVectorEq(normalize(v), routine);
    EXPECT_FLOAT_EQ(vantorel::length(v), 5.0f);

    const Matrix4 m = Matrix4::rotation(turn({1, 2, 3}, 0.7f));
    Quaternion fromRoutine;
    D3DXQuaternionRotationMatrix(&fromRoutine, &m);
    // Since equality is exact, the sign must agree with the routine's too, although q and -q would
    // be the same turn.
    EXPECT_EQ(vantorel::quaternionFromMatrix(m), fromRoutine);
    EXPECT_NEAR(vantorel::dot(fromRoutine, fromRoutine), 1.0f, TOLERANCE);
}
