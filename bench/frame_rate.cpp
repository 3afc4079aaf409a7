// SPDX-License-Identifier: Zlib
// Frame rate of the real program on the native backend: the program's own start-up (window
// class, window, thread pinning, device, scene), then rounds of the frames its message loop
// runs while the window is active, each round timed on the monotonic clock. Not a test. Run it
// from the assets folder on a display, e.g.
//   cd assets && ../build/default/bench/vantorel_frame_rate [frames] [rounds]
// It prints every round's frames per second and processor time per frame (all threads: the
// renderer's workers too) and their medians. On a busy machine the frame rate follows the
// load; the processor time per frame is the steadier figure to compare changes by.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/app.h"
#include "gfx/device.h"

namespace {

constexpr int DEFAULT_FRAMES = 300;
constexpr int DEFAULT_ROUNDS = 5;
// Shader variants compile on their first draws: those frames are left out.
constexpr int WARM_UP_FRAMES = 60;

// One pass of the message loop with the window active; false once the program was closed.
bool runActivePass() {
    int exitStatus = 0;
    if (!dispatchMessages(exitStatus)) {
        return false;
    }
    // Frames run whether or not the display gave the window the focus.
    windowActive = true;
    runFrame();
    return true;
}

double processorSeconds() {
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Round {
    double framesPerSecond = 0;
    double processorMsPerFrame = 0;
};

// Nothing when the program was closed during the round.
std::optional<Round> timedRound(int frames) {
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = processorSeconds();
    for (int i = 0; i < frames; ++i) {
        if (!runActivePass()) {
            return std::nullopt;
        }
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    return Round{frames / seconds.count(), (processorSeconds() - processorStart) * 1000 / frames};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int positiveArgument(int argc, char** argv, int index, int fallback) {
    return argc > index ? std::max(std::atoi(argv[index]), 1) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = positiveArgument(argc, argv, 1, DEFAULT_FRAMES);
    const int rounds = positiveArgument(argc, argv, 2, DEFAULT_ROUNDS);
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!startProgram(instance, SW_SHOWDEFAULT)) {
        std::fprintf(stderr, "vantorel_frame_rate: the program did not start\n");
        return 1;
    }
    std::vector<double> rates;
    std::vector<double> processorTimes;
    bool closed = !timedRound(WARM_UP_FRAMES);
    for (int round = 0; round < rounds && !closed; ++round) {
        const std::optional<Round> measured = timedRound(frames);
        closed = !measured;
        if (measured) {
            std::printf("round %d: %.1f fps, %.2f ms processor time per frame\n", round + 1,
                        measured->framesPerSecond, measured->processorMsPerFrame);
            rates.push_back(measured->framesPerSecond);
            processorTimes.push_back(measured->processorMsPerFrame);
        }
    }
    if (!rates.empty()) {
        std::printf(
            "median of %zu rounds of %d frames: %.1f fps, %.2f ms processor time per "
            "frame (%u x %u, %ux MSAA, %ux AF)\n",
            rates.size(), frames, median(rates), median(processorTimes),
            presentParams.BackBufferWidth, presentParams.BackBufferHeight, msaaSamples,
            maxAnisotropy);
    }
    shutDownProgram(instance);
    return closed ? 1 : 0;
}
