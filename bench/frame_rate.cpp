// SPDX-License-Identifier: Zlib
// Frame rate of the real program on the native backend: the program's own start-up (window
// class, window, thread pinning, device, scene), then rounds of the frames its message loop
// runs while the window is active, each round timed on the monotonic clock. The input and the
// frame times come from a journal, the bundled tour over the floor unless another is named, so
// every run draws the same frames from the same camera. Not a test; bench/README.md says how
// to run it and what it prints.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/remembered_settings.h"
#include "gfx/device.h"
#include "platform/journal.h"

namespace {

constexpr int DEFAULT_FRAMES = 100;
constexpr int DEFAULT_ROUNDS = 5;
// Shader variants compile on their first draws: those frames are left out.
constexpr int WARM_UP_FRAMES = 60;

// One pass of the message loop as the program's own loop runs it: the journal says when the
// window is active, and only then is a frame run and counted. False once the program closed.
bool runPass(int& framesRun) {
    int exitStatus = 0;
    if (!dispatchMessages(exitStatus)) {
        return false;
    }
    if (windowActive) {
        runFrame();
        ++framesRun;
    } else {
        WaitMessage();
    }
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
    for (int framesRun = 0; framesRun < frames;) {
        if (!runPass(framesRun)) {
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
    const char* journal = argc > 3 ? argv[3] : VANTOREL_TOUR_JOURNAL;
    std::string problem;
    if (!startJournalReplay(journal, false, problem)) {
        std::fprintf(stderr, "vantorel_frame_rate: %s\n", problem.c_str());
        return 1;
    }
    // The settings the tour was recorded with, as the program takes them from a journal.
    ProgramOptions replaying;
    replaying.replayJournal = journal;
    programOptions = loadRememberedSettings(replaying);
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
    if (rates.size() < static_cast<std::size_t>(rounds)) {
        std::printf("the journal ended after %zu of %d rounds\n", rates.size(), rounds);
    }
    shutDownProgram(instance);
    return rates.empty() ? 1 : 0;
}
