// SPDX-License-Identifier: Zlib
// Tests for the entry point's own tests to run: some pass, one fails, one crashes, one hangs.
// Built with the entry point, never run by CTest.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

// Counts the tests that ran in this process.
int testsInThisProcess = 0;

}  // namespace

TEST(Sample, Passes) {
    EXPECT_EQ(++testsInThisProcess, 1) << "another test ran in this process before";
}

TEST(Sample, Fails) {
    ++testsInThisProcess;
    ADD_FAILURE() << "failed on purpose";
}

TEST(Sample, Crashes) {
    std::abort();
}

// Starts a process of its own, writes both process ids to the file named in
// SAMPLE_PID_FILE, and waits for ever.
TEST(Sample, Hangs) {
    char sleepName[] = "sleep";
    char forever[] = "600";
    char* argv[] = {sleepName, forever, nullptr};
    pid_t helper = -1;
    ASSERT_EQ(posix_spawnp(&helper, "sleep", nullptr, nullptr, argv, environ), 0);
    std::ofstream(std::getenv("SAMPLE_PID_FILE")) << getpid() << " " << helper << "\n";
    for (;;) {
        pause();
    }
}

TEST(Other, Passes) {
    EXPECT_EQ(++testsInThisProcess, 1) << "another test ran in this process before";
}

TEST(Other, DISABLED_IsOff) {
    ADD_FAILURE() << "a disabled test ran";
}
