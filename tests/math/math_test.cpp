// SPDX-License-Identifier: Zlib
#include "math/math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An absolute bound. It suits the elements of rotation matrices and unit quaternions, which lie
// between -1 and 1, where neighbouring floats are at most about 6e-8 apart.
constexpr float TOLERANCE = 2e-6f;

// Rotation matrices for row vectors (v' = v * R) in left-handed coordinates, written out by
// hand so that the quaternion routines are checked against a formulation of their own.
Matrix4 identity() {
    // Relies on a new Matrix4 being all zeros, since nothing but the diagonal is written here.
    // Rows and columns count from 1.
    Matrix4 m;
    for (int i = 1; i <= 4; ++i) {
        m(i, i) = 1.0f;
    }
    return m;
}

// Each row is the image of an axis: row 2 is (0, cos, sin), so a positive angle turns y towards z.
Matrix4 rotationX(float angle) {
    Matrix4 m = identity();
    m(2, 2) = std::cos(angle);
    m(2, 3) = std::sin(angle);
    m(3, 2) = -std::sin(angle);
    m(3, 3) = std::cos(angle);
    return m;
}

// The sine signs are the reverse of those in the other two, because a positive angle turns z
// towards x: row 3 is (sin, 0, cos).
Matrix4 rotationY(float angle) {
    Matrix4 m = identity();
    m(1, 1) = std::cos(angle);
    m(1, 3) = -std::sin(angle);
    m(3, 1) = std::sin(angle);
    m(3, 3) = std::cos(angle);
    return m;
}

// Row 1 is (cos, sin, 0), so a positive angle turns x towards y.
Matrix4 rotationZ(float angle) {
    Matrix4 m = identity();
    m(1, 1) = std::cos(angle);
    m(1, 2) = std::sin(angle);
    m(2, 1) = -std::sin(angle);
    m(2, 2) = std::cos(angle);
    return m;
}

// For row vectors the product applies a first and then b, which is what the order tests below
// build on.
Matrix4 product(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 4; ++col) {
            for (int k = 1; k <= 4; ++k) {
                // Adds onto the zeros of a new matrix, as identity() does with its untouched
                // elements.
                out(row, col) += a(row, k) * b(k, col);
            }
        }
    }
    return out;
}

// The quaternion results reach the handwritten matrices through this library routine, so a mistake
// in it shows up in those tests as well.
Matrix4 matrixOf(const Quaternion& q) {
    Matrix4 m;
    D3DXMatrixRotationQuaternion(&m, &q);
    return m;
}

// A failing element is labelled by row and column, for example m23 for row 2, column 3.
void expectMatrixNear(const Matrix4& actual, const Matrix4& expected) {
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 4; ++col) {
            EXPECT_NEAR(actual(row, col), expected(row, col), TOLERANCE) << "m" << row << col;
        }
    }
}

float length(const Quaternion& q) {
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

// The axis need not have unit length, as the routine scales it; ScalesTheAxisToUnitLength checks
// that.
Quaternion aboutAxis(Vector3 axis, float angle) {
    Quaternion q;
    D3DXQuaternionRotationAxis(&q, &axis, angle);
    return q;
}

// Angles in radians chosen so that no two of them commute by accident.
constexpr float ANGLES[] = {0.0f, 0.4f, -1.1f, 1.5707964f, 2.7f, -3.1f};

struct YawPitchRoll {
    float yaw, pitch, roll;
};

// The first three turn about one axis, so a failure there points to that angle. The other four mix
// all three, where a wrong order of turns shows.
constexpr YawPitchRoll TRIPLES[] = {
    {0.3f, 0.0f, 0.0f},  {0.0f, 0.7f, 0.0f},       {0.0f, 0.0f, -1.1f},  {0.3f, 0.7f, -1.1f},
    {-2.0f, 1.2f, 0.5f}, {1.5707964f, 0.9f, 2.4f}, {3.0f, -1.4f, -2.9f},
};

}  // namespace

TEST(Normalize, ZeroLengthGivesZeroVector) {
    const Vector2 zero2{};
    // Starts nonzero, so a routine that leaves the output alone fails. The exact comparison also
    // rejects the NaN that dividing zero by zero would give.
    Vector2 out2{1, 2};
    D3DXVec2Normalize(&out2, &zero2);
    EXPECT_EQ(out2.x, 0.0f);
    EXPECT_EQ(out2.y, 0.0f);

    const Vector3 zero3{};
    Vector3 out3{1, 2, 3};
    D3DXVec3Normalize(&out3, &zero3);
    EXPECT_EQ(out3.x, 0.0f);
    EXPECT_EQ(out3.y, 0.0f);
    EXPECT_EQ(out3.z, 0.0f);

    const Vector4 zero4{};
    Vector4 out4{1, 2, 3, 4};
    D3DXVec4Normalize(&out4, &zero4);
    EXPECT_EQ(out4.x, 0.0f);
    EXPECT_EQ(out4.y, 0.0f);
    EXPECT_EQ(out4.z, 0.0f);
    EXPECT_EQ(out4.w, 0.0f);
}

TEST(Normalize, DividesByTheLengthOverAllComponentsInPlace) {
    // The length is 5. It has to be taken before x is overwritten, because input and output are
    // the same vector.
    Vector2 v2{3, -4};
    D3DXVec2Normalize(&v2, &v2);
    EXPECT_FLOAT_EQ(v2.x, 0.6f);
    EXPECT_FLOAT_EQ(v2.y, -0.8f);

    Vector3 v3{0, 3, 4};
    D3DXVec3Normalize(&v3, &v3);
    EXPECT_FLOAT_EQ(v3.y, 0.6f);
    EXPECT_FLOAT_EQ(v3.z, 0.8f);

    // The length over four components is 2, giving 0.5. Leaving w out would give about 0.577.
    Vector4 v4{1, 1, 1, 1};
    D3DXVec4Normalize(&v4, &v4);
    EXPECT_FLOAT_EQ(v4.x, 0.5f);
    EXPECT_FLOAT_EQ(v4.w, 0.5f);
}

TEST(MatrixMultiply, IsTheOrdinaryProductAndMayAlias) {
    Matrix4 a = identity();
    a(1, 2) = 2.0f;  // shear: x picks up 2 y
    Matrix4 b = identity();
    b(4, 1) = 5.0f;  // translation along x
    b(2, 2) = 3.0f;
    Matrix4 out;
    D3DXMatrixMultiply(&out, &a, &b);
    expectMatrixNear(out, product(a, b));
    // Row 1 of a times column 2 of b is 2 * 3 = 6. With the operands swapped the element would be
    // 2, so this pins the order.
    EXPECT_EQ(out(1, 2), 6.0f);

    // The output is also the first operand here, so writing elements straight into it would spoil
    // values still needed for the rest of the row.
    D3DXMatrixMultiply(&a, &a, &b);
    expectMatrixNear(a, out);
}

// Matrices leave the sign of the quaternion open, since q and -q describe the same rotation.
TEST(QuaternionRotationAxis, MatchesTheAxisRotationMatrices) {
    for (float angle : ANGLES) {
        SCOPED_TRACE(angle);
        expectMatrixNear(matrixOf(aboutAxis({1, 0, 0}, angle)), rotationX(angle));
        expectMatrixNear(matrixOf(aboutAxis({0, 1, 0}, angle)), rotationY(angle));
        expectMatrixNear(matrixOf(aboutAxis({0, 0, 1}, angle)), rotationZ(angle));
    }
}

TEST(QuaternionRotationAxis, ScalesTheAxisToUnitLength) {
    const Quaternion q = aboutAxis({0, 3, 0}, 1.0f);
    // The parts hold the sine and cosine of half the angle. Using the axis of length 3 unscaled
    // would make y about 1.44.
    EXPECT_FLOAT_EQ(q.y, std::sin(0.5f));
    EXPECT_FLOAT_EQ(q.w, std::cos(0.5f));
    EXPECT_FLOAT_EQ(length(q), 1.0f);
}

TEST(QuaternionRotationYawPitchRoll, IsRollThenPitchThenYaw) {
    for (const YawPitchRoll& angles : TRIPLES) {
        SCOPED_TRACE(::testing::Message()
                     << angles.yaw << ", " << angles.pitch << ", " << angles.roll);
        Quaternion q;
        D3DXQuaternionRotationYawPitchRoll(&q, angles.yaw, angles.pitch, angles.roll);
        // The arguments come as yaw, pitch, roll but act in the reverse order. For row vectors the
        // leftmost matrix acts first, so roll stands on the left.
        const Matrix4 expected = product(product(rotationZ(angles.roll), rotationX(angles.pitch)),
                                         rotationY(angles.yaw));
        expectMatrixNear(matrixOf(q), expected);
        EXPECT_NEAR(length(q), 1.0f, TOLERANCE);
    }
}

TEST(QuaternionMultiply, MatrixOfResultIsFirstOperandTimesSecond) {
    for (float a : ANGLES) {
        for (float b : ANGLES) {
            SCOPED_TRACE(::testing::Message() << a << ", " << b);
            // The turns are about different axes, so the order matters whenever both angles are
            // nonzero. Both orders are checked, each against its own matrix product.
            const Quaternion q1 = aboutAxis({1, 0, 0}, a);
            const Quaternion q2 = aboutAxis({0, 1, 0}, b);
            Quaternion out;
            D3DXQuaternionMultiply(&out, &q1, &q2);
            expectMatrixNear(matrixOf(out), product(rotationX(a), rotationY(b)));
            D3DXQuaternionMultiply(&out, &q2, &q1);
            expectMatrixNear(matrixOf(out), product(rotationY(b), rotationX(a)));
        }
    }
}

TEST(QuaternionMultiply, IsTheHamiltonProductOfSecondByFirst) {
    // j (x) i = -k pins the sign convention, which the matrices alone cannot show.
    const Quaternion i{1, 0, 0, 0};
    const Quaternion j{0, 1, 0, 0};
    Quaternion out;
    // The first argument ends up on the right of the Hamilton product: passing i, then j computes
    // j times i, hence z is -1.
    D3DXQuaternionMultiply(&out, &i, &j);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, -1.0f);
    EXPECT_EQ(out.w, 0.0f);

    // The components within each operand differ, so a mixed-up term changes the result. For x the
    // sum is 0.07 - 0.45 + 0.12 - 0.02 = -0.28; swapping the operands flips the last two terms and
    // gives -0.48.
    const Quaternion a{0.1f, 0.2f, 0.3f, 0.9f};
    const Quaternion b{-0.5f, 0.4f, 0.1f, 0.7f};
    D3DXQuaternionMultiply(&out, &a, &b);
    EXPECT_FLOAT_EQ(out.x, 0.7f * 0.1f + -0.5f * 0.9f + 0.4f * 0.3f - 0.1f * 0.2f);
    EXPECT_FLOAT_EQ(out.y, 0.7f * 0.2f - -0.5f * 0.3f + 0.4f * 0.9f + 0.1f * 0.1f);
    EXPECT_FLOAT_EQ(out.z, 0.7f * 0.3f + -0.5f * 0.2f - 0.4f * 0.1f + 0.1f * 0.9f);
    EXPECT_FLOAT_EQ(out.w, 0.7f * 0.9f - -0.5f * 0.1f - 0.4f * 0.2f - 0.1f * 0.3f);
}

TEST(QuaternionMultiply, OutputMayAliasAnOperand) {
    const Quaternion q1 = aboutAxis({1, 0, 0}, 0.4f);
    const Quaternion q2 = aboutAxis({0, 0, 1}, -1.1f);
    Quaternion expected;
    D3DXQuaternionMultiply(&expected, &q1, &q2);

    // Aliases the first operand and then the second. Exact equality is right here, as the same
    // inputs go through the same arithmetic and sharing storage must not change it.
    Quaternion first = q1;
    D3DXQuaternionMultiply(&first, &first, &q2);
    Quaternion second = q2;
    D3DXQuaternionMultiply(&second, &q1, &second);
    for (const Quaternion& q : {first, second}) {
        EXPECT_EQ(q.x, expected.x);
        EXPECT_EQ(q.y, expected.y);
        EXPECT_EQ(q.z, expected.z);
        EXPECT_EQ(q.w, expected.w);
    }
}

TEST(QuaternionNormalize, DividesByTheLength) {
    // 1.8 and 2.4 give a length of 3, so the result is 0.6 and 0.8.
    const Quaternion scaled{0.0f, 1.8f, 0.0f, 2.4f};
    Quaternion out;
    D3DXQuaternionNormalize(&out, &scaled);
    EXPECT_FLOAT_EQ(out.y, 0.6f);
    EXPECT_FLOAT_EQ(out.w, 0.8f);
    EXPECT_EQ(out.x, 0.0f);
}

// Each case leads a different branch: positive trace, then the largest of x, y or z.
TEST(QuaternionRotationMatrix, RoundTripsThroughEveryBranch) {
    struct Case {
        const char* name;
        Vector3 axis;
        float angle;
    };
    // The trace of a rotation matrix is 4w² - 1, with w the cosine of half the angle. The small
    // turn has w near 0.96 and a positive trace; the angle 2.8 has w near 0.17 and a trace near
    // -0.88. In a half turn w is about 0 and cannot serve as a divisor, so the largest of x, y and
    // z has to.
    const Case cases[] = {
        {"identity", {1, 0, 0}, 0.0f},
        {"small turn", {0.3f, -0.5f, 0.8f}, 0.6f},
        {"half turn about x", {1, 0, 0}, 3.1415927f},
        {"half turn about y", {0, 1, 0}, 3.1415927f},
        {"half turn about z", {0, 0, 1}, 3.1415927f},
        {"x dominant", {0.9f, 0.3f, -0.2f}, 2.8f},
        {"y dominant", {-0.2f, 0.9f, 0.3f}, -2.6f},
        {"z dominant", {0.3f, -0.2f, -0.9f}, 2.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quaternion q = aboutAxis(c.axis, c.angle);
        const Matrix4 m = matrixOf(q);
        Quaternion back;
        D3DXQuaternionRotationMatrix(&back, &m);
        // Compared as matrices first, which holds whichever sign the routine picked.
        expectMatrixNear(matrixOf(back), m);
        EXPECT_NEAR(length(back), 1.0f, TOLERANCE);
        // Either sign is the same rotation; compare up to it.
        const float sign = (back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w) < 0 ? -1 : 1;
        EXPECT_NEAR(sign * back.x, q.x, TOLERANCE);
        EXPECT_NEAR(sign * back.y, q.y, TOLERANCE);
        EXPECT_NEAR(sign * back.z, q.z, TOLERANCE);
        EXPECT_NEAR(sign * back.w, q.w, TOLERANCE);
    }
}

TEST(QuaternionRotationMatrix, IgnoresTheTranslationRow) {
    Matrix4 m = matrixOf(aboutAxis({0, 1, 0}, 1.0f));
    m(4, 1) = 7.0f;
    m(4, 2) = -3.0f;
    Quaternion q;
    D3DXQuaternionRotationMatrix(&q, &m);
    const Quaternion expected = aboutAxis({0, 1, 0}, 1.0f);
    // The expected w is cos(0.5), which is positive. Flipping y by the sign of w and taking the
    // absolute value of w therefore accepts q and -q alike.
    EXPECT_NEAR(q.y * (q.w < 0 ? -1.0f : 1.0f), expected.y, TOLERANCE);
    EXPECT_NEAR(std::abs(q.w), expected.w, TOLERANCE);
}
