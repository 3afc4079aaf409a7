// SPDX-License-Identifier: Zlib
#include <benchmark/benchmark.h>

#include "vantorel/camera.h"

namespace {

using vantorel::Camera;
using vantorel::FirstPerson;
using vantorel::Vector3;

// One frame's camera work while flying and turning: a rotation and a movement, each of which
// rebuilds the axes and the view matrix.
void cameraFrameInFlight(benchmark::State& state) {
    Camera flying;
    flying.setAcceleration({8, 8, 8});
    flying.setMaxVelocity({2, 2, 2});
    const Vector3 forward{0, 0, 1};
    for (auto _ : state) {
        flying.rotate(0.5f, -0.25f, 0.1f);
        flying.updatePosition(forward, 1.0f / 60.0f);
        benchmark::DoNotOptimize(flying.getViewMatrix());
    }
}
BENCHMARK(cameraFrameInFlight);

void cameraFrameInFirstPerson(benchmark::State& state) {
    Camera walking;
    walking.setBehavior(FirstPerson);
    walking.setAcceleration({8, 8, 8});
    walking.setMaxVelocity({2, 2, 2});
    const Vector3 forwardRight{1, 0, 1};
    for (auto _ : state) {
        walking.rotate(0.5f, -0.25f, 0.0f);
        walking.updatePosition(forwardRight, 1.0f / 60.0f);
        benchmark::DoNotOptimize(walking.getViewMatrix());
    }
}
BENCHMARK(cameraFrameInFirstPerson);

}  // namespace
