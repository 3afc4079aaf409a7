// SPDX-License-Identifier: Zlib
// The real program on the native backend at five frames a second: the shell's own start-up,
// message dispatch, frames and shutdown, with each active pass of the loop held to 200 ms.
// The pause comes after the frame and before the next dispatch, where a slow frame would
// spend it, so input made meanwhile waits in the queue for the next frame's reads. A test
// harness for input that must not depend on the frame rate; on exit it writes the frames it
// ran and the time they took to stderr.

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/app.h"

namespace {

constexpr std::chrono::milliseconds FRAME_TIME(200);

}  // namespace

int main() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!startProgram(instance, SW_SHOWDEFAULT)) {
        return 1;
    }
    int exitStatus = 0;
    int frames = 0;
    const auto start = std::chrono::steady_clock::now();
    auto nextFrame = start;
    while (dispatchMessages(exitStatus)) {
        if (!windowActive) {
            WaitMessage();
            nextFrame = std::chrono::steady_clock::now();
            continue;
        }
        runFrame();
        ++frames;
        nextFrame += FRAME_TIME;
        std::this_thread::sleep_until(nextFrame);
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "vantorel_slow_frames: %d frames in %.2f s\n", frames, seconds.count());
    shutDownProgram(instance);
    return exitStatus;
}
