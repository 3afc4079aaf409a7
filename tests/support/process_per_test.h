// SPDX-License-Identifier: Zlib
#pragma once

// Runs the tests a test executable selects each in a fresh process of its own, as CTest does,
// keeping GoogleTest's flags: the selection (filter, disabled tests, sharding), order
// (shuffle, seed), repetition, fail-fast, colour and the XML or JSON report, which joins the
// reports of the processes into one. Every test has a time limit; a test that reaches it is
// killed with all it started, and named.

#include <string>
#include <vector>

// Set in the environment of every test's own process.
inline constexpr const char* TEST_CHILD_MARK = "VANTOREL_TEST_CHILD";
// "--test_time_limit=SECONDS": how long one test may run.
inline constexpr const char* TIME_LIMIT_FLAG = "--test_time_limit=";
inline constexpr int DEFAULT_TIME_LIMIT_SECONDS = 300;

// arguments: the command line as given, before InitGoogleTest took its flags out of argv;
// argc and argv: what it left. Returns the exit status for main.
int runEachTestInItsOwnProcess(const std::vector<std::string>& arguments, int argc, char** argv);
