// SPDX-License-Identifier: Zlib
#include "process_per_test.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>

#include "child_process.h"
#include "temporary_folder.h"
#include "test_report.h"

namespace {

using Clock = std::chrono::steady_clock;

// The last signal noted, or 0 for none. The handler writes it and the wait loop in Runner::runOne
// polls it; this type is one that a signal handler may write.
volatile std::sig_atomic_t interruption = 0;

// Only stores the number, because very little else is allowed inside a handler. The forwarding
// happens later, in endAsInterrupted.
void noteInterruption(int number) {
    interruption = number;
}

// An interrupt or a termination reaches the running test and what it started, then ends
// this process as it would have ended it.
class InterruptionForwarding {
  public:
    // From here on these signals no longer end this process by themselves; they take effect when
    // runOne next looks at the variable.
    InterruptionForwarding() {
        for (const int number : SIGNALS) {
            std::signal(number, noteInterruption);
        }
    }
    // Puts back the default action, so a signal after the run ends the process at once.
    ~InterruptionForwarding() {
        for (const int number : SIGNALS) {
            std::signal(number, SIG_DFL);
        }
    }
    // Not copyable: destroying a copy would take the handlers away while the run goes on.
    InterruptionForwarding(const InterruptionForwarding&) = delete;
    InterruptionForwarding& operator=(const InterruptionForwarding&) = delete;

  private:
    static constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
};

// The test runs in a process group of its own, so a Ctrl-C at the terminal does not reach it and
// has to be passed on. It gets five seconds to end by itself before it is killed.
[[noreturn]] void endAsInterrupted(ChildProcess& child) {
    const int number = interruption;
    child.signal(number);
    child.waitForExit(std::chrono::seconds(5));
    child.kill();
    // With the default action back, raising the signal ends this process by that signal, and its
    // parent sees an interruption, not an ordinary exit code. The _Exit is reached only if the
    // raise did not end it; for SIGINT (2) it gives 130.
    std::signal(number, SIG_DFL);
    std::raise(number);
    std::_Exit(128 + number);
}

// full() is the form a filter takes, such as "Sample.Passes", and selects just this test in the
// child.
struct TestName {
    std::string suite;
    std::string name;
    std::string full() const { return suite + "." + name; }
};

// An explicit flag decides by itself: the four values below mean yes, and anything else but "auto"
// means no. With "auto", standard output must be a terminal and TERM must be set to something
// other than "dumb".
bool colourWanted() {
    const std::string flag = GTEST_FLAG_GET(color);
    if (flag == "yes" || flag == "true" || flag == "t" || flag == "1") {
        return true;
    }
    if (flag != "auto") {
        return false;
    }
    const char* term = std::getenv("TERM");
    return isatty(STDOUT_FILENO) && term != nullptr && std::string(term) != "dumb";
}

// A line in GoogleTest's style: "[  PASSED  ] text".
void printLine(const char* tag, const char* colour, const std::string& text) {
    // Decided once, at the first line printed, so the flags must have been parsed by then.
    static const bool coloured = colourWanted();
    if (coloured) {
        std::printf("\033[0;%sm[%s]\033[m %s\n", colour, tag, text.c_str());
    } else {
        std::printf("[%s] %s\n", tag, text.c_str());
    }
    // The tests' processes write to the same output. Text left in this process's buffer would
    // appear after theirs when output goes to a pipe or a file.
    std::fflush(stdout);
}
constexpr const char* GREEN = "32";
constexpr const char* RED = "31";

// The environment of a test's process: marked as such, with no sharding of its own, since
// this process has done the selecting.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> environment = currentEnvironment();
    for (const char* name :
         {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"}) {
        // An empty value removes the variable. If it stayed, a child would shard its single test
        // again: as test 0 it belongs to shard 0, so under shard 1 of 2 it would not run.
        environment = environmentWith(name, "", environment);
    }
    return environmentWith(TEST_CHILD_MARK, "1", environment);
}

// The tests the filter selects, from --gtest_list_tests: "Suite." lines, then indented test
// names, each perhaps followed by a "  # ..." comment.
std::optional<std::vector<TestName>> listedTests() {
    // This same executable does the listing, in the children's environment, so the list covers
    // every shard; runnableTests takes the share afterwards.
    std::vector<std::string> argv = {thisProgram(), "--gtest_list_tests",
                                     "--gtest_filter=" + GTEST_FLAG_GET(filter)};
    std::string listing;
    if (!runTool(argv, childEnvironment(), &listing).succeeded()) {
        return std::nullopt;
    }
    std::vector<TestName> names;
    std::string suite;
    std::size_t start = 0;
    // Takes one line per round, without its newline.
    for (std::size_t end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string text = listing.substr(start, end - start);
        // Without a '#' the search gives npos and the whole line stays. "  Passes  # note" becomes
        // "  Passes" after the next step. For a line of spaces only, npos + 1 wraps to 0 and
        // leaves an empty text, which is skipped.
        text = text.substr(0, text.find('#'));
        text = text.substr(0, text.find_last_not_of(' ') + 1);
        if (text.empty()) {
            continue;
        }
        if (text[0] != ' ') {
            suite = text.substr(0, text.size() - 1);  // without its '.'
        } else {
            // An indented name belongs to the suite line last seen, so the order of the listing
            // matters.
            names.push_back({suite, text.substr(text.find_first_not_of(' '))});
        }
    }
    return names;
}

// rfind with position 0 matches at the start only, so a name with DISABLED_ in its middle is not
// caught.
bool isDisabled(const TestName& test) {
    return test.suite.rfind("DISABLED_", 0) == 0 || test.name.rfind("DISABLED_", 0) == 0;
}

// Of the listed tests, those GoogleTest would run here: disabled ones only when asked for,
// and of a shard only its share.
std::vector<TestName> runnableTests(const std::vector<TestName>& listed, int* disabled) {
    std::vector<TestName> runnable;
    *disabled = 0;
    for (const TestName& test : listed) {
        // Disabled tests drop out before the sharding below, so they take up no position in the
        // shares. Their count covers the whole selection, not one shard.
        if (isDisabled(test) && !GTEST_FLAG_GET(also_run_disabled_tests)) {
            ++*disabled;
        } else {
            runnable.push_back(test);
        }
    }
    const char* total = std::getenv("GTEST_TOTAL_SHARDS");
    const char* index = std::getenv("GTEST_SHARD_INDEX");
    // Without both variables, or with a total below 1, there is no sharding and all runnable tests
    // stay.
    if (total == nullptr || index == nullptr || std::atoi(total) < 1) {
        return runnable;
    }
    if (const char* statusFile = std::getenv("GTEST_SHARD_STATUS_FILE")) {
        // Creating the file is the signal to the tool that set the variable that this program
        // supports sharding; nothing is written into it.
        std::ofstream{statusFile};
    }
    std::vector<TestName> share;
    for (std::size_t i = 0; i < runnable.size(); ++i) {
        // Deals the tests out in turn: of five tests in two shards, shard 0 gets positions 0, 2
        // and 4, and shard 1 gets 1 and 3. Every shard must see the same list in the same order,
        // or tests would be lost or run twice.
        if (static_cast<int>(i % static_cast<std::size_t>(std::atoi(total))) == std::atoi(index)) {
            share.push_back(runnable[i]);
        }
    }
    return share;
}

// Suites in a random order, and the tests of each suite, as GoogleTest shuffles them.
std::vector<TestName> shuffled(const std::vector<TestName>& tests, unsigned seed) {
    // Groups the tests by suite, in order of first appearance, with the map giving each suite's
    // place in the vector. A.1, B.1, A.2 become {A.1, A.2} and {B.1}, so shuffling never mixes the
    // tests of two suites.
    std::vector<std::vector<TestName>> suites;
    std::map<std::string, std::size_t> index;
    for (const TestName& test : tests) {
        if (index.count(test.suite) == 0) {
            index[test.suite] = suites.size();
            suites.emplace_back();
        }
        suites[index[test.suite]].push_back(test);
    }
    // One generator serves all the shuffles in a fixed sequence, so a seed and a list together
    // give one order.
    std::mt19937 random(seed);
    std::shuffle(suites.begin(), suites.end(), random);
    std::vector<TestName> order;
    for (std::vector<TestName>& suite : suites) {
        std::shuffle(suite.begin(), suite.end(), random);
        order.insert(order.end(), suite.begin(), suite.end());
    }
    return order;
}

// The seed as GoogleTest takes it: the flag's, or from the clock, within 1 to 99999.
unsigned firstSeed() {
    constexpr unsigned MAX_SEED = 99999;
    const auto flag = static_cast<unsigned>(GTEST_FLAG_GET(random_seed));
    const unsigned raw =
        flag != 0 ? flag
                  : static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    // Shifting down by one before the modulo and up again after it keeps the result from being 0:
    // 99999 stays 99999, and 100000 becomes 1.
    return (raw - 1U) % MAX_SEED + 1U;
}

std::string timestampNow() {
    // One reading of the clock supplies both the seconds and the milliseconds, so they cannot
    // straddle a second. The milliseconds are padded: 7 gives ".007".
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local = {};
    localtime_r(&seconds, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    char withMillis[48];
    std::snprintf(withMillis, sizeof withMillis, "%s.%03d", text, static_cast<int>(millis));
    return withMillis;
}

// The time limit flag is this runner's own and is kept out of forwarded. An empty report format
// means that no report was asked for.
struct Settings {
    std::vector<std::string> forwarded;  // the command line's flags and arguments
    std::chrono::seconds timeLimit{DEFAULT_TIME_LIMIT_SECONDS};
    ReportRequest report;
};

// Runs the tests one after another and collects an outcome for each; the summary and the merged
// report are made from these. One Runner serves all repetitions, with one temporary folder for the
// children's reports.
class Runner {
  public:
    explicit Runner(Settings settings) : settings_(std::move(settings)) {}

    // Runs the tests once, in this order; false when one failed.
    bool runIteration(const std::vector<TestName>& order, int disabled) {
        // The steady clock measures the duration, since the wall clock may be set during the run;
        // the timestamp is for the report.
        const auto start = Clock::now();
        const std::string timestamp = timestampNow();
        std::vector<TestOutcome> outcomes;
        for (std::size_t i = 0; i < order.size(); ++i) {
            outcomes.push_back(runOne(order[i], i));
            if (!outcomes.back().passed && GTEST_FLAG_GET(fail_fast)) {
                // Leaves outcomes shorter than order, from which printSummary works out how many
                // tests did not run.
                break;
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        printSummary(outcomes, order.size(), disabled, seconds);
        // Every repetition writes to the same path, so the last one's report is what remains.
        if (!settings_.report.format.empty()) {
            writeReport(outcomes, timestamp, seconds);
        }
        return std::all_of(outcomes.begin(), outcomes.end(),
                           [](const TestOutcome& outcome) { return outcome.passed; });
    }

  private:
    // The index keeps the names apart within one repetition: test 2 with format xml uses "2.xml".
    // runOne removes the file after reading it, so the next repetition can use the name again.
    std::string childReportPath(std::size_t index) const {
        return (reports_ / (std::to_string(index) + "." + settings_.report.format)).string();
    }

    TestOutcome runOne(const TestName& test, std::size_t index) {
        SpawnOptions options;
        options.argv = {thisProgram()};
        options.argv.insert(options.argv.end(), settings_.forwarded.begin(),
                            settings_.forwarded.end());
        // Last, so that they win over the same flags given earlier or in a flag file.
        options.argv.push_back("--gtest_filter=" + test.full());
        options.argv.emplace_back("--gtest_repeat=1");
        // An empty value turns the report off in the child. Otherwise each child gets a file of
        // its own, since all of them would overwrite the path the user gave.
        options.argv.push_back("--gtest_output=" +
                               (settings_.report.format.empty()
                                    ? std::string()
                                    : settings_.report.format + ":" + childReportPath(index)));
        options.environment = childEnvironment();
        options.inheritOutput = true;
        // Lets the kills below reach the processes the test started, not just the test.
        options.ownProcessGroup = true;

        // Starts as not passed; only an exit with code 0 changes that.
        TestOutcome outcome{test.suite, test.name, false, 0, "", ""};
        const auto start = Clock::now();
        ChildProcess child(options);
        std::optional<ExitStatus> status;
        while (!status && Clock::now() - start < settings_.timeLimit) {
            // Waits in short slices, not for the whole limit, so an interruption is noticed within
            // about 50 ms.
            status = child.waitForExit(std::chrono::milliseconds(50));
            if (interruption != 0) {
                // Does not return, so no summary or report follows an interruption.
                endAsInterrupted(child);
            }
        }
        outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!status) {
            outcome.failure = "still running after the time limit of " +
                              std::to_string(settings_.timeLimit.count()) + " s (" +
                              TIME_LIMIT_FLAG + "SECONDS), so it was killed";
            printLine(" TIMEOUT  ", RED, test.full() + " " + outcome.failure);
            child.kill();
        } else {
            outcome.passed = status->succeeded();
            // Code 1 is how a GoogleTest program reports failed tests, and the child has already
            // printed the details. Another code or a signal, such as an abort, may leave no
            // explanation, so one is added here.
            if (!status->exited || status->code > 1) {
                outcome.failure = "its process ended with " + describe(*status);
                printLine("  FAILED  ", RED, test.full() + ": " + outcome.failure);
            }
        }
        // What a test that crashed or was killed started ends with it.
        child.kill();
        if (!settings_.report.format.empty()) {
            // Read only after the kill, when the child can no longer be writing. A test that
            // crashed leaves no report, and the text is then empty; outcome.failure tells what
            // happened.
            outcome.childReport = readFile(childReportPath(index));
            std::filesystem::remove(childReportPath(index));
        }
        return outcome;
    }

    void printSummary(const std::vector<TestOutcome>& outcomes, std::size_t selected, int disabled,
                      double seconds) const {
        std::vector<std::string> failed;
        for (const TestOutcome& outcome : outcomes) {
            if (!outcome.passed) {
                // The reason is added only where this runner supplied one, as in "Sample.Crashes
                // (its process ended with killed by signal 6)".
                failed.push_back(outcome.suite + "." + outcome.name +
                                 (outcome.failure.empty() ? "" : " (" + outcome.failure + ")"));
            }
        }
        std::printf("\n");
        printLine("==========", GREEN,
                  std::to_string(outcomes.size()) + " tests ran, each in a process of its own (" +
                      std::to_string(static_cast<long>(seconds * 1000)) + " ms total)");
        printLine("  PASSED  ", GREEN, std::to_string(outcomes.size() - failed.size()) + " tests.");
        if (!failed.empty()) {
            printLine("  FAILED  ", RED, std::to_string(failed.size()) + " tests, listed below:");
            for (const std::string& line : failed) {
                printLine("  FAILED  ", RED, line);
            }
        }
        // With five tests selected and a stop after the second, this reports three.
        if (outcomes.size() < selected) {
            std::printf("%zu tests not run after the first failure (fail fast)\n",
                        selected - outcomes.size());
        }
        if (disabled > 0) {
            std::printf("\n  YOU HAVE %d DISABLED TEST%s\n\n", disabled, disabled == 1 ? "" : "S");
        }
        std::fflush(stdout);
    }

    void writeReport(const std::vector<TestOutcome>& outcomes, const std::string& timestamp,
                     double seconds) const {
        const std::filesystem::path path(settings_.report.path);
        if (path.has_parent_path()) {
            std::error_code ignored;
            // An error is ignored here because a folder that is still missing makes the open below
            // fail, which is reported there.
            std::filesystem::create_directories(path.parent_path(), ignored);
        }
        std::ofstream file(path, std::ios::binary);
        file << mergedReport(settings_.report.format, outcomes, timestamp, seconds);
        // Also true when the file could not be opened, since the stream is then in a failed state
        // from the start.
        if (!file) {
            std::fprintf(stderr, "cannot write the test report %s\n", path.c_str());
        }
    }

    Settings settings_;
    // Must stay before reports_: members are initialised in the order they are declared, and
    // reports_ takes its path from this one.
    TemporaryFolder reportFolder_{"vantorel-test-reports"};
    std::filesystem::path reports_ = reportFolder_.path();
};

// True when GoogleTest was asked for its help, or showed it for a flag it did not know:
// it leaves such flags in argv.
bool helpShown(const std::vector<std::string>& arguments, int argc, char** argv) {
    // Looks at what InitGoogleTest left in argv. It removes the flags it knows, so one with such a
    // prefix still there was not recognised.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        for (const char* prefix : {"--gtest_", "-gtest_", "/gtest_", "--gtest-", "-gtest-"}) {
            if (argument.rfind(prefix, 0) == 0) {
                return true;
            }
        }
    }
    // The help flags are looked for in the command line as it was given.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h" || argument == "-?" || argument == "/?") {
            return true;
        }
    }
    return false;
}

std::optional<Settings> settingsFrom(const std::vector<std::string>& arguments) {
    Settings settings;
    const std::string limitFlag = TIME_LIMIT_FLAG;
    for (const std::string& argument : arguments) {
        if (argument.rfind(limitFlag, 0) != 0) {
            settings.forwarded.push_back(argument);
            continue;
        }
        // atoi gives 0 for text without a number, so "abc" and an empty value are refused together
        // with 0 and negative numbers. If the flag is given twice, the later one counts.
        const int seconds = std::atoi(argument.c_str() + limitFlag.size());
        if (seconds <= 0) {
            std::fprintf(stderr, "%sSECONDS needs a whole number of seconds above 0, not \"%s\"\n",
                         TIME_LIMIT_FLAG, argument.c_str() + limitFlag.size());
            return std::nullopt;
        }
        settings.timeLimit = std::chrono::seconds(seconds);
    }
    settings.report = reportRequest(GTEST_FLAG_GET(output), thisProgram());
    if (!settings.report.format.empty() && settings.report.format != "xml" &&
        settings.report.format != "json") {
        std::fprintf(stderr, "unknown report format \"%s\" in --gtest_output: xml or json\n",
                     settings.report.format.c_str());
        return std::nullopt;
    }
    return settings;
}

}  // namespace

// Lists the tests, selects and orders them, then runs each repetition through one Runner. Returns
// 0 when all passed, 1 for a failure or when listing failed, and 2 for a bad setting. Two cases
// are left to GoogleTest in this process: help, and an empty selection.
int runEachTestInItsOwnProcess(const std::vector<std::string>& arguments, int argc, char** argv) {
    if (helpShown(arguments, argc, argv)) {
        return RUN_ALL_TESTS();
    }
    std::optional<Settings> settings = settingsFrom(arguments);
    if (!settings) {
        return 2;
    }
    const std::optional<std::vector<TestName>> listed = listedTests();
    if (!listed) {
        std::fprintf(stderr, "cannot list the tests the filter \"%s\" selects\n",
                     GTEST_FLAG_GET(filter).c_str());
        return 1;
    }
    int disabled = 0;
    const std::vector<TestName> tests = runnableTests(*listed, &disabled);
    if (tests.empty()) {
        return RUN_ALL_TESTS();  // says that nothing ran, and writes its report of that
    }
    // Must exist before the first child starts and outlive the last, so that no test runs without
    // the forwarding.
    const InterruptionForwarding forwarding;
    Runner runner(std::move(*settings));
    const int repeat = GTEST_FLAG_GET(repeat);
    unsigned seed = firstSeed();
    bool allPassed = true;
    // A negative repeat runs until something stops it; 0 runs nothing and returns 0.
    for (int iteration = 0; repeat < 0 || iteration < repeat; ++iteration) {
        if (repeat != 1) {
            std::printf("\nRepeating all tests (iteration %d) . . .\n\n", iteration + 1);
        }
        // Each repetition shuffles the original list, not the previous order, so the printed seed
        // is enough to get that order again.
        std::vector<TestName> order = tests;
        if (GTEST_FLAG_GET(shuffle)) {
            std::printf("Note: Randomizing tests' orders with a seed of %u .\n", seed);
            order = shuffled(tests, seed);
            // Moves on to the next seed and wraps round: 99999 is followed by 1.
            seed = seed % 99999 + 1;
        }
        std::fflush(stdout);
        // Kept apart from the && below, which would skip the run once an earlier repetition had
        // failed.
        const bool passed = runner.runIteration(order, disabled);
        allPassed = allPassed && passed;
        if (!passed && GTEST_FLAG_GET(fail_fast)) {
            // Fail-fast ends the repetitions as well as the tests within one.
            break;
        }
    }
    return allPassed ? 0 : 1;
}
