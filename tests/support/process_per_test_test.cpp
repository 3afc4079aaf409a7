// SPDX-License-Identifier: Zlib
// The entry point run by hand with several tests selected: each test in a process of its own,
// GoogleTest's flags kept, a time limit per test, and no shell between it and its children.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "temporary_folder.h"

namespace {

// output holds standard output only, which is where the tests look for GoogleTest's lines.
struct SampleRun {
    ExitStatus status;
    std::string output;
};

// Removes the child mark from the environment, because this test may itself be running in a marked
// process and the sample has to start as if by hand. The program goes in front of the arguments,
// as argv[0].
SampleRun runSample(std::vector<std::string> arguments,
                    const std::vector<std::string>& environment = currentEnvironment(),
                    const std::string& program = SAMPLE_TESTS) {
    arguments.insert(arguments.begin(), program);
    SampleRun run;
    run.status =
        runTool(arguments, environmentWith("VANTOREL_TEST_CHILD", "", environment), &run.output);
    return run;
}

// Moves on by one character after each match, so overlapping matches count: "aa" is found twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

// The tests in the order their processes started them.
std::vector<std::string> runOrder(const std::string& output) {
    std::vector<std::string> order;
    // The line GoogleTest prints as a test starts. It comes from the children, so the result shows
    // what really ran, not what the runner planned.
    const std::string mark = "[ RUN      ] ";
    for (std::size_t at = output.find(mark); at != std::string::npos;
         at = output.find(mark, at + 1)) {
        const std::size_t start = at + mark.size();
        order.push_back(output.substr(start, output.find('\n', start) - start));
    }
    return order;
}

// Gone, or dead and waiting for its new parent to reap it.
bool processGone(pid_t pid) {
    // The file does not exist once the process has been reaped, and readFile then gives an empty
    // string.
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the program's name, which stands in parentheses and may itself
    // contain ") ". Searching from the end finds the right one: in "12 (a) b) Z 1" the letter is
    // Z, for a process dead but not yet reaped.
    const std::size_t nameEnd = stat.rfind(") ");
    return stat.empty() || (nameEnd != std::string::npos && stat[nameEnd + 2] == 'Z');
}

TEST(ProcessPerTest, SelectedTestsRunEachInAFreshProcessAndFailuresAreNamed) {
    // Both Passes tests expect their process's counter to be 1 after adding to it; in a shared
    // process the second would find 2 and fail. Other.* also matches the disabled test, which
    // gives the count of one checked below.
    const SampleRun passing = runSample({"--gtest_filter=Sample.Passes:Other.*"});
    EXPECT_TRUE(passing.status.succeeded()) << describe(passing.status) << "\n" << passing.output;
    EXPECT_EQ(runOrder(passing.output),
              (std::vector<std::string>{"Sample.Passes", "Other.Passes"}));
    EXPECT_NE(passing.output.find("YOU HAVE 1 DISABLED TEST"), std::string::npos) << passing.output;

    const SampleRun failing = runSample({"--gtest_filter=Sample.Passes:Sample.Fails"});
    EXPECT_EQ(describe(failing.status), "exit status 1");
    EXPECT_NE(failing.output.find("[  FAILED  ] Sample.Fails"), std::string::npos)
        << failing.output;
    // The summary must name only the test that failed, though both ran.
    EXPECT_EQ(failing.output.find("FAILED  ] Sample.Passes"), std::string::npos) << failing.output;
}

TEST(ProcessPerTest, ACrashIsAFailureThatSaysHowTheProcessEnded) {
    // The abort ends only the crashing test's process, by signal 6 (SIGABRT). The runner itself
    // has to survive and exit with 1.
    const SampleRun run = runSample({"--gtest_filter=Sample.Crashes:Sample.Passes"});
    EXPECT_EQ(describe(run.status), "exit status 1");
    EXPECT_NE(run.output.find("Sample.Crashes: its process ended with killed by signal 6"),
              std::string::npos)
        << run.output;
}

TEST(ProcessPerTest, ATestPastItsTimeLimitIsKilledWithWhatItStartedAndNamed) {
    const TemporaryFolder folder("process-per-test");
    const std::string pidFile = (folder / "pids").string();
    // Sample.Hangs starts a sleep of 600 seconds and then waits for ever, so neither process would
    // be gone in time without the kill.
    const SampleRun run =
        runSample({"--gtest_filter=Sample.Hangs:Sample.Passes", "--test_time_limit=1"},
                  environmentWith("SAMPLE_PID_FILE", pidFile));
    EXPECT_EQ(describe(run.status), "exit status 1");
    EXPECT_NE(run.output.find("Sample.Hangs still running after the time limit of 1 s"),
              std::string::npos)
        << run.output;
    // The run has to go on with the next test after a timeout.
    EXPECT_NE(run.output.find("[       OK ] Sample.Passes"), std::string::npos) << run.output;
    std::ifstream pids(pidFile);
    pid_t test = 0;
    pid_t helper = 0;
    // The file holds the test's own id first, then its helper's. The test must have written it
    // within its one second, or there is nothing to check.
    ASSERT_TRUE(pids >> test >> helper) << "the hanging test wrote no process ids";
    EXPECT_TRUE(processGone(test));
    EXPECT_TRUE(processGone(helper)) << "what the hanging test started still runs";
}

TEST(ProcessPerTest, RepeatShuffleAndColourReachEveryTest) {
    const std::string filter = "--gtest_filter=Sample.Passes:Other.Passes";
    const SampleRun repeated = runSample({filter, "--gtest_repeat=3"});
    EXPECT_TRUE(repeated.status.succeeded()) << repeated.output;
    // Three repetitions of two tests make six starts.
    EXPECT_EQ(runOrder(repeated.output).size(), 6u) << repeated.output;

    // Of a few seeds, some put Other first; the same seed gives the same order.
    bool reordered = false;
    // With two suites of one test each there are only two orders, so a single seed could well
    // leave the order as it was. Each seed runs twice to show that its order can be had again.
    for (const std::string seed : {"1", "2", "3", "4", "5", "6"}) {
        const SampleRun first =
            runSample({filter, "--gtest_shuffle", "--gtest_random_seed=" + seed});
        const SampleRun again =
            runSample({filter, "--gtest_shuffle", "--gtest_random_seed=" + seed});
        // The space after the seed keeps "1" from matching a longer number such as "12".
        EXPECT_NE(first.output.find("Randomizing tests' orders with a seed of " + seed + " "),
                  std::string::npos)
            << first.output;
        EXPECT_EQ(runOrder(first.output), runOrder(again.output)) << "seed " << seed;
        reordered = reordered || runOrder(first.output).front() == "Other.Passes";
    }
    EXPECT_TRUE(reordered) << "no seed changed the order";

    const SampleRun coloured = runSample({filter, "--gtest_color=yes"});
    // The children print the OK lines, so two coloured ones show that the flag reached both of
    // them.
    EXPECT_EQ(count(coloured.output, "\033[0;32m[       OK ]"), 2u) << coloured.output;
    const SampleRun plain = runSample({filter, "--gtest_color=no"});
    // No escape character at all, from the runner or from the children.
    EXPECT_EQ(plain.output.find('\033'), std::string::npos) << plain.output;
}

TEST(ProcessPerTest, TheReportHoldsEveryTestWithItsFailures) {
    const TemporaryFolder folder("process-per-test");
    for (const std::string format : {"xml", "json"}) {
        SCOPED_TRACE(format);
        const std::filesystem::path report = folder / ("report." + format);
        // Of the four tests one fails by an assertion and one crashes. Both count as failures,
        // giving 4 and 2 for the whole and 3 and 2 for the suite Sample.
        const SampleRun run =
            runSample({"--gtest_filter=Sample.Passes:Sample.Fails:"
                       "Sample.Crashes:Other.Passes",
                       "--gtest_output=" + format + ":" + report.string()});
        EXPECT_EQ(describe(run.status), "exit status 1");
        const std::string text = readFile(report.string());
        if (format == "xml") {
            EXPECT_NE(text.find("<testsuites tests=\"4\" failures=\"2\""), std::string::npos);
            EXPECT_NE(text.find("<testsuite name=\"Sample\" tests=\"3\" failures=\"2\""),
                      std::string::npos);
            EXPECT_NE(text.find("<testsuite name=\"Other\" tests=\"1\" failures=\"0\""),
                      std::string::npos);
            EXPECT_EQ(count(text, "<testcase "), 4u);
        } else {
            EXPECT_NE(text.find("\"tests\": 4,\n  \"failures\": 2,"), std::string::npos);
            EXPECT_EQ(count(text, "\"classname\": "), 4u);
        }
        // This text comes from the failing child's own report, so it shows that the merging keeps
        // the details.
        EXPECT_NE(text.find("failed on purpose"), std::string::npos);
        // The crashed test had no chance to write a report; its entry has to be made from what the
        // runner saw.
        EXPECT_NE(text.find("its process ended with killed by signal 6"), std::string::npos);
        EXPECT_EQ(text.find("DISABLED"), std::string::npos);
        // Once for Sample and once for Other: no test is missing or entered twice.
        EXPECT_TRUE(count(text, "Passes") == 2) << text;
    }
}

// A path that a shell would split or unquote.
TEST(ProcessPerTest, AProgramWhosePathAShellWouldMisreadStillRunsItsTests) {
    const TemporaryFolder folder("process-per-test");
    // Has spaces, a single quote, double quotes and a semicolon, each of which a shell would treat
    // specially.
    const std::filesystem::path copy = folder / "it's a \"copy\"; really";
    std::filesystem::copy_file(SAMPLE_TESTS, copy);
    // The copy starts itself again from this path, once to list the tests and once for each of the
    // two, so both ways of starting a child are covered.
    const SampleRun run =
        runSample({"--gtest_filter=Sample.Passes:Other.Passes"}, currentEnvironment(), copy);
    EXPECT_TRUE(run.status.succeeded()) << describe(run.status) << "\n" << run.output;
    EXPECT_EQ(runOrder(run.output).size(), 2u) << run.output;
}

}  // namespace
