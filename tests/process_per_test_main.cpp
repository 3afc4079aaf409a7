// SPDX-License-Identifier: Zlib
// The tests' entry point. The program keeps its state in globals and function-local statics
// (the camera, the input singletons, the frame timer), so each test needs a process of its
// own. CTest starts one per test, naming it exactly; run by hand with several tests selected,
// this main starts one for each in the same way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "process_per_test.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ::testing::InitGoogleTest(&argc, argv);
    // A filter naming one test exactly, as CTest passes it, needs no process of its own unless
    // the test is to run more than once or under a time limit of its own.
    const std::string filter = GTEST_FLAG_GET(filter);
    const bool oneRunOfOneTest =
        filter.find_first_of("*?:-") == std::string::npos && GTEST_FLAG_GET(repeat) == 1 &&
        std::none_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
            return argument.rfind(TIME_LIMIT_FLAG, 0) == 0;
        });
    if (GTEST_FLAG_GET(list_tests) || oneRunOfOneTest || std::getenv(TEST_CHILD_MARK) != nullptr) {
        return RUN_ALL_TESTS();
    }
    return runEachTestInItsOwnProcess(arguments, argc, argv);
}
