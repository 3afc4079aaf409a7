// SPDX-License-Identifier: Zlib
// Motion that does not depend on the frame rate: exact integration, analog pushes, and the
// smoothing filter by time constant; beside them, the program's per-frame step stays as it was.
#include <gtest/gtest.h>

#include <cmath>

#include "camera_checks.h"
#include "vantorel/smoothing_filter.h"

namespace {

constexpr int RATES[] = {20, 30, 60, 144, 240};

// Distance forward after pushing for half a second and letting go for another half, at a
// frame rate, from rest with a = 8 and a limit of 2.
float travel(vantorel::Camera cam, int hertz) {
    cam.setAcceleration({8, 8, 8});
    cam.setMaxVelocity({2, 2, 2});
    const float t = 1.0f / static_cast<float>(hertz);
    for (int frame = 0; frame < hertz; ++frame) {
        cam.updatePosition({0, 0, frame < hertz / 2 ? 1.0f : 0.0f}, t);
    }
    return cam.getPosition().z;
}

}  // namespace

TEST(ExactMotion, TravelsTheSameAtEveryFrameRate) {
    // Half a second ramping up and holding 2, half a second braking: 0.25 + 0.5 + 0.25.
    for (const int hertz : RATES) {
        SCOPED_TRACE(hertz);
        EXPECT_NEAR(travel(vantorel::Camera(), hertz), 1.0f, 0.001f * 1.0f);
    }
}

TEST(ExactMotion, TheProgramsFrameStepStillDependsOnTheFrameRate) {
    const float expected[] = {1.140f, 1.098f, 1.049f, 1.021f, 1.012f};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(RATES[i]);
        EXPECT_NEAR(travel(Camera(), RATES[i]), expected[i], 0.0005f);
    }
}

TEST(ExactMotion, APartPushSetsAPartOfTheLimitAsSpeed) {
    const struct {
        Vector3 push;
        Vector3 velocity;
    } cases[] = {
        {{0, 0, 0.5f}, {0, 0, 1}},
        {{0, 0, -0.25f}, {0, 0, -0.5f}},
        {{0.3f, 0, 0.4f}, {0.6f, 0, 0.8f}},
        // A keyboard's diagonal is scaled to length 1: no faster than a straight push.
        {{1, 0, 1}, {1.4142135f, 0, 1.4142135f}},
        {{0, 2, 0}, {0, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.push.x + 10 * c.push.y + 100 * c.push.z);
        vantorel::Camera cam;
        for (int frame = 0; frame < 60; ++frame) {
            cam.updatePosition(c.push, 1.0f / 60.0f);
        }
        expectVectorNear(cam.getCurrentVelocity(), c.velocity, 1e-5f);
    }
    // The per-frame step lets a part push reach the whole limit.
    Camera program = startUpCamera();
    for (int frame = 0; frame < 60; ++frame) {
        program.updatePosition({0, 0, 0.5f}, 1.0f / 60.0f);
    }
    EXPECT_EQ(program.getCurrentVelocity().z, 2.0f);
}

TEST(ExactMotion, MovesWithinTheFrameOfThePushAndStopsAtRest) {
    vantorel::Camera cam;
    cam.updatePosition({0, 0, 1}, 0.1f);
    // Half of a = 8 times a tenth of a second squared, and the velocity 0.8 at its end.
    EXPECT_NEAR(cam.getPosition().z, 0.04f, 1e-6f);
    EXPECT_NEAR(cam.getCurrentVelocity().z, 0.8f, 1e-6f);
    cam.updatePosition({0, 0, 0}, 1.0f);
    EXPECT_EQ(cam.getCurrentVelocity().z, 0.0f);
    const Vector3 stopped = cam.getPosition();
    cam.updatePosition({0, 0, 0}, 1.0f);
    expectVectorEq(cam.getPosition(), stopped);
}

TEST(ExactMotion, ANewCameraMovesWhereTheProgramsStaysPut) {
    vantorel::Camera library;
    Camera program;
    for (int frame = 0; frame < 10; ++frame) {
        library.updatePosition({0, 0, 1}, 1.0f / 60.0f);
        program.updatePosition({0, 0, 1}, 1.0f / 60.0f);
    }
    EXPECT_GT(library.getPosition().z, 0.0f);
    EXPECT_EQ(program.getPosition().z, 0.0f);
    EXPECT_EQ(program.getIntegration(), vantorel::Integration::FrameStep);
}

TEST(TimeConstantFilter, AnswersAStepInTheSameTimeAtEveryFrameRate) {
    // A steady 600 counts per second: 90% of it after 2.3 time constants, whatever the rate.
    for (const int hertz : RATES) {
        SCOPED_TRACE(hertz);
        vantorel::TimeConstantFilter filter(0.02f);
        const float t = 1.0f / static_cast<float>(hertz);
        float seconds = 0.0f;
        float rate = 0.0f;
        while (rate < 0.9f * 600.0f) {
            rate = filter.smooth({600.0f * t, 0.0f}, t).x / t;
            seconds += t;
        }
        EXPECT_NEAR(seconds, 0.02f * std::log(10.0f), t);
    }
    // The per-sample filter counts samples instead: 3 of them, whatever they last.
    vantorel::SmoothingFilter bySample;
    int samples = 1;
    while (bySample.smooth({10.0f, 0.0f}).x < 9.0f) {
        ++samples;
    }
    EXPECT_EQ(samples, 3);
}

TEST(TimeConstantFilter, PassesSteadyMotionWholeAndAtZeroTimeLeavesItAlone) {
    vantorel::TimeConstantFilter filter(0.05f);
    Vector2 out;
    for (int frame = 0; frame < 200; ++frame) {
        out = filter.smooth({4.0f, -2.0f}, 1.0f / 60.0f);
    }
    EXPECT_NEAR(out.x, 4.0f, 1e-4f);
    EXPECT_NEAR(out.y, -2.0f, 1e-4f);
    // No time: the motion as it came, and the filter's rate unchanged for the next sample.
    EXPECT_EQ(filter.smooth({9.0f, 9.0f}, 0.0f), (Vector2{9.0f, 9.0f}));
    EXPECT_NEAR(filter.smooth({4.0f, -2.0f}, 1.0f / 60.0f).x, 4.0f, 1e-4f);
    vantorel::TimeConstantFilter unsmoothed(0.0f);
    EXPECT_EQ(unsmoothed.smooth({3.0f, 1.0f}, 0.01f), (Vector2{3.0f, 1.0f}));
}
