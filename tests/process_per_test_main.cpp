// SPDX-License-Identifier: Zlib
// The tests' entry point. The program keeps its state in globals and function-local statics
// (the camera, the input singletons, the frame timer), so each test needs a process of its
// own. CTest starts one per test, naming it exactly; run by hand with several tests selected,
// this main starts one for each in the same way.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "process_per_test.h"

namespace {

// Every test process has configuration and data folders of its own, which the programs it
// starts inherit: no test reads the settings of the user who runs it, or leaves its own there
// for the next test, and none finds the assets of an installed Vantorel (in /usr/share/vantorel,
// say) or of VANTOREL_DATA_DIR where it expects a file to be missing. The folders are only
// named here: a program that writes its settings makes them, so a test process that is killed
// (some are, on purpose) leaves nothing behind unless a program wrote there.
class PrivateFolders : public ::testing::Environment {
  public:
    void SetUp() override {
        const std::string name = "vantorel-test-" + std::to_string(getpid()) + "-" +
                                 std::to_string(std::random_device()());
        folder_ = std::filesystem::temp_directory_path() / name;
        setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (folder_ / "data-dirs").c_str(), 1);
        unsetenv("VANTOREL_DATA_DIR");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

  private:
    std::filesystem::path folder_;
};

}  // namespace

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
        ::testing::AddGlobalTestEnvironment(new PrivateFolders);
        return RUN_ALL_TESTS();
    }
    return runEachTestInItsOwnProcess(arguments, argc, argv);
}
