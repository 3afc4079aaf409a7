// SPDX-License-Identifier: Zlib
#include "app/benchmark_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/allocation_count.h"
#include "app/app.h"
#include "platform/kernel.h"

// A constant initialiser takes effect before any dynamic one, so it cannot overwrite the counter
// that a linked allocation counter registers during start-up.
AllocationCount (*allocationCounter)() = nullptr;

namespace {

using Clock = std::chrono::steady_clock;

struct Benchmark {
    int measuredFrames = 0;
    int warmupFrames = 0;
    int framesRun = 0;
    double startupMs = 0;
    Clock::time_point lastFrameEnd;
    std::vector<double> frameMs;
    AllocationCount allocationsBefore;
};

// Empty unless startBenchmark was given a positive frame count; the functions below then do
// nothing.
std::optional<Benchmark> benchmark;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

AllocationCount allocationsNow() {
    return allocationCounter ? allocationCounter() : AllocationCount{};
}

// fps, mean and 99th percentile frame time over the measured frames; the allocations per
// frame only when they were counted.
void printFigures(const Benchmark& run) {
    std::vector<double> sorted = run.frameMs;
    std::sort(sorted.begin(), sorted.end());
    double totalMs = 0;
    for (const double ms : sorted) {
        totalMs += ms;
    }
    const auto frames = static_cast<double>(sorted.size());
    // With 100 frames this is index 99, the slowest; with 200, index 198. The index stays below
    // the size for any non-empty run.
    const double p99Ms = sorted[sorted.size() * 99 / 100];
    std::printf("fps=%.1f mean_ms=%.3f p99_ms=%.3f startup_ms=%.0f", frames * 1000.0 / totalMs,
                totalMs / frames, p99Ms, run.startupMs);
    if (allocationCounter) {
        const AllocationCount after = allocationCounter();
        std::printf(" allocs_per_frame=%.1f alloc_bytes_per_frame=%.0f",
                    static_cast<double>(after.calls - run.allocationsBefore.calls) / frames,
                    static_cast<double>(after.bytes - run.allocationsBefore.bytes) / frames);
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

void startBenchmark(int measuredFrames, int warmupFrames) {
    if (measuredFrames <= 0) {
        return;
    }
    benchmark.emplace();
    benchmark->measuredFrames = measuredFrames;
    benchmark->warmupFrames = warmupFrames;
    // Reserved up front, so that recording a time never allocates within the measured frames and
    // adds to their count.
    benchmark->frameMs.reserve(static_cast<std::size_t>(measuredFrames));
}

// Called after each frame. The first call only marks a start, so 60 warm-up and 100 measured
// frames take 161 calls: calls 62 to 161 each record the time since the call before.
void countBenchmarkFrame() {
    if (!benchmark || benchmark->framesRun > benchmark->measuredFrames + benchmark->warmupFrames) {
        return;
    }
    Benchmark& run = *benchmark;
    const Clock::time_point now = Clock::now();
    if (run.framesRun == 0) {
        run.startupMs = millisecondsSinceProcessStart();
    } else if (run.framesRun > run.warmupFrames) {
        run.frameMs.push_back(millisecondsBetween(run.lastFrameEnd, now));
    }
    // The end of the last warm-up frame is where the first measured one begins, for allocations as
    // for time.
    if (run.framesRun == run.warmupFrames) {
        run.allocationsBefore = allocationsNow();
    }
    run.lastFrameEnd = now;
    // The increment also pushes framesRun past the limit, so frames run before the window closes
    // are ignored and the figures print once.
    if (run.framesRun++ == run.measuredFrames + run.warmupFrames) {
        printFigures(run);
        PostMessageA(windowHandle, WM_CLOSE, 0, 0);
    }
}

// False when the program closed before all measured frames were recorded.
bool finishBenchmark() {
    if (!benchmark ||
        benchmark->frameMs.size() == static_cast<std::size_t>(benchmark->measuredFrames)) {
        return true;
    }
    std::fprintf(stderr, "Vantorel: the run ended after %zu of %d measured frames\n",
                 benchmark->frameMs.size(), benchmark->measuredFrames);
    return false;
}
