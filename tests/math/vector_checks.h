// SPDX-License-Identifier: Zlib
#pragma once

// Vectors compared component by component, so that a failure names the component.

#include <gtest/gtest.h>

#include "math/math.h"

// Checks vectors with one non-fatal expectation per component, so a mismatch in x still leaves the
// others to be reported.
inline void expectVectorEq(const Vector3& actual, const Vector3& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

inline void expectVectorEq(const Vector4& actual, const Vector4& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
    EXPECT_EQ(actual.w, expected.w);
}

// The tolerance is absolute and holds per component, so the vectors themselves may lie up to about
// 1.73 times as far apart.
inline void expectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
