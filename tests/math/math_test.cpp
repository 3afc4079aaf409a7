#include "math/math.h"

#include <gtest/gtest.h>

TEST(Normalize, ZeroLengthGivesZeroVector) {
    const Vector3 zero{};
    Vector3 out{1, 2, 3};
    D3DXVec3Normalize(&out, &zero);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
}
