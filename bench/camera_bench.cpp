// SPDX-License-Identifier: Zlib
// The camera package per call, against GLM doing the same work with glm::quat: a movement
// update, a rotation, and the rebuild of the view matrix from orientation and eye. Every one of
// the camera's calls ends with that rebuild, so the GLM side does it too.
#include <benchmark/benchmark.h>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "vantorel/camera.h"

namespace {

using vantorel::Camera;
using vantorel::Vector3;

constexpr float FRAME = 1.0f / 60.0f;

// A flying camera in GLM's types: the same state and the same view rebuild (normalise,
// rotation matrix, translation row) as the package's camera.
struct GlmCamera {
    glm::vec3 eye{0.0f};
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 velocity{0.0f};
    glm::mat4 view{1.0f};

    void rebuildView() {
        orientation = glm::normalize(orientation);
        view = glm::mat4_cast(orientation);
        const glm::vec3 x{view[0][0], view[1][0], view[2][0]};
        const glm::vec3 y{view[0][1], view[1][1], view[2][1]};
        const glm::vec3 z{view[0][2], view[1][2], view[2][2]};
        view[3] = glm::vec4(-glm::dot(x, eye), -glm::dot(y, eye), -glm::dot(z, eye), 1.0f);
    }

    // Yaw, pitch and roll about the camera's own axes, roll first.
    void rotate(float headingDegrees, float pitchDegrees, float rollDegrees) {
        const glm::quat turn = glm::angleAxis(glm::radians(-headingDegrees), glm::vec3(0, 1, 0)) *
                               glm::angleAxis(glm::radians(-pitchDegrees), glm::vec3(1, 0, 0)) *
                               glm::angleAxis(glm::radians(rollDegrees), glm::vec3(0, 0, 1));
        orientation = turn * orientation;
        rebuildView();
    }

    // Accelerates toward a push up to the limit and moves by the mean velocity over the step.
    void update(const glm::vec3& push, float t) {
        const glm::vec3 target = push * 2.0f;
        const glm::vec3 step = glm::clamp(target - velocity, -8.0f * t, 8.0f * t);
        const glm::vec3 mean = velocity + 0.5f * step;
        velocity += step;
        const glm::vec3 x{view[0][0], view[1][0], view[2][0]};
        const glm::vec3 z{view[0][2], view[1][2], view[2][2]};
        eye += x * (mean.x * t) + glm::vec3(0, 1, 0) * (mean.y * t) + z * (mean.z * t);
        rebuildView();
    }
};

void cameraUpdate(benchmark::State& state, vantorel::Integration integration) {
    Camera flying;
    flying.setIntegration(integration);
    flying.rotate(20.0f, -10.0f, 5.0f);
    const Vector3 pushes[] = {{0, 0, 1}, {1, 0, 1}, {0, 0, 0}};
    int i = 0;
    for (auto _ : state) {
        flying.updatePosition(pushes[(i++ / 30) % 3], FRAME);
        benchmark::DoNotOptimize(flying.getViewMatrix());
    }
}
BENCHMARK_CAPTURE(cameraUpdate, exact, vantorel::Integration::Exact);
BENCHMARK_CAPTURE(cameraUpdate, frameStep, vantorel::Integration::FrameStep);

void glmUpdate(benchmark::State& state) {
    GlmCamera flying;
    flying.rotate(20.0f, -10.0f, 5.0f);
    const glm::vec3 pushes[] = {{0, 0, 1}, {1, 0, 1}, {0, 0, 0}};
    int i = 0;
    for (auto _ : state) {
        flying.update(pushes[(i++ / 30) % 3], FRAME);
        benchmark::DoNotOptimize(flying.view);
    }
}
BENCHMARK(glmUpdate);

void cameraRotate(benchmark::State& state, vantorel::CameraBehavior behavior) {
    Camera turning;
    turning.setBehavior(behavior);
    for (auto _ : state) {
        turning.rotate(0.5f, -0.25f, 0.1f);
        benchmark::DoNotOptimize(turning.getViewMatrix());
    }
}
BENCHMARK_CAPTURE(cameraRotate, flight, vantorel::Flight);
BENCHMARK_CAPTURE(cameraRotate, firstPerson, vantorel::FirstPerson);
BENCHMARK_CAPTURE(cameraRotate, orbit, vantorel::Orbit);

void glmRotate(benchmark::State& state) {
    GlmCamera turning;
    for (auto _ : state) {
        turning.rotate(0.5f, -0.25f, 0.1f);
        benchmark::DoNotOptimize(turning.view);
    }
}
BENCHMARK(glmRotate);

void cameraViewRebuild(benchmark::State& state) {
    Camera camera;
    camera.rotate(20.0f, -10.0f, 5.0f);
    camera.setPosition({1.0f, 2.0f, 3.0f});
    for (auto _ : state) {
        camera.updateViewMatrix();
        benchmark::DoNotOptimize(camera.getViewMatrix());
    }
}
BENCHMARK(cameraViewRebuild);

void glmViewRebuild(benchmark::State& state) {
    GlmCamera camera;
    camera.rotate(20.0f, -10.0f, 5.0f);
    camera.eye = {1.0f, 2.0f, 3.0f};
    for (auto _ : state) {
        camera.rebuildView();
        benchmark::DoNotOptimize(camera.view);
    }
}
BENCHMARK(glmViewRebuild);

}  // namespace
