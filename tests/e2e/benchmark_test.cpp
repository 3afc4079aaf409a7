// SPDX-License-Identifier: Zlib
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "temporary_folder.h"
#include "x_server.h"

using ::testing::MatchesRegex;

namespace {

struct BenchmarkRun {
    std::optional<ExitStatus> status;
    std::string out;
    std::string err;
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program run from the assets folder on a private X server, with its outputs kept.
BenchmarkRun runBenchmark(const std::string& program, const std::vector<std::string>& more = {}) {
    const XServer x(1920, 1080);
    const TemporaryFolder scratch("vantorel-benchmark");
    SpawnOptions options;
    options.argv = {program, "--frames", "20", "--warmup", "5"};
    options.argv.insert(options.argv.end(), more.begin(), more.end());
    options.workingDirectory = VANTOREL_ASSETS;
    // Settings remembered by other runs stay out of it.
    options.environment = environmentWith(
        "XDG_CONFIG_HOME", (scratch / "config").string(),
        environmentWith("SDL_VIDEODRIVER", "", environmentWith("DISPLAY", x.displayName())));
    options.stdoutPath = (scratch / "stdout").string();
    options.stderrPath = (scratch / "stderr").string();
    ChildProcess child(options);
    // A guard only: the run ends by itself after its 26 frames.
    const std::optional<ExitStatus> status = child.waitForExit(std::chrono::seconds(60));
    return {status, readFile(scratch / "stdout"), readFile(scratch / "stderr")};
}

void expectFinished(const BenchmarkRun& run) {
    ASSERT_TRUE(run.status) << "the benchmark still ran after 60 s";
    EXPECT_TRUE(run.status->exited && run.status->code == 0)
        << describe(*run.status) << "; stderr: " << run.err;
}

const std::string FIGURES = "fps=[0-9.]+ mean_ms=[0-9.]+ p99_ms=[0-9.]+ startup_ms=[0-9]+";

}  // namespace

// The figures come from the real clock and the system's record of the process's start: a
// start-up time that cannot be read would show as a negative number.
TEST(Benchmark, TheProgramPrintsItsFiguresAndEnds) {
    const BenchmarkRun run = runBenchmark(VANTOREL_PROGRAM);
    expectFinished(run);
    EXPECT_THAT(run.out, MatchesRegex(FIGURES + "\n"));
}

TEST(Benchmark, TheCountedProgramAddsItsAllocationsPerFrame) {
    const BenchmarkRun run = runBenchmark(VANTOREL_COUNTED);
    expectFinished(run);
    EXPECT_THAT(run.out,
                MatchesRegex(FIGURES + " allocs_per_frame=[0-9.]+ alloc_bytes_per_frame=[0-9]+\n"));
}

// A cap holds however fast the machine draws: a window this small draws hundreds of frames a
// second without it. A slower machine only lowers the figure.
TEST(Benchmark, AFrameRateCapKeepsTheFramesToIt) {
    const BenchmarkRun run = runBenchmark(VANTOREL_PROGRAM, {"--window=64x48", "--max-fps=20"});
    expectFinished(run);
    ASSERT_THAT(run.out, MatchesRegex(FIGURES + "\n"));
    // The 20 frames measured span at least 18 intervals of 50 ms: a frame that ends up to an
    // interval late may have the next start at once, to keep the count.
    const double framesPerSecond = std::stod(run.out.substr(run.out.find('=') + 1));
    EXPECT_LE(framesPerSecond, 20.0 * 20 / 18) << run.out;
}
