// SPDX-License-Identifier: Zlib
// The tests' entry point. The program keeps its state in globals and function-local statics
// (the camera, the input singletons, the frame timer), so each test needs a process of its
// own. CTest starts one per test, naming it exactly; run by hand with several tests selected,
// this main starts one for each in the same way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "process_per_test.h"
#include "temporary_folder.h"

namespace {

// Every test process has a configuration folder of its own, which the programs it starts
// inherit: no test reads the settings of the user who runs it, or leaves its own there for
// the next test.
class PrivateConfigurationFolder : public ::testing::Environment {
  public:
    void SetUp() override {
        folder_ = std::make_unique<TemporaryFolder>("vantorel-config");
        setenv("XDG_CONFIG_HOME", folder_->path().c_str(), 1);
    }
    void TearDown() override { folder_.reset(); }

  private:
    std::unique_ptr<TemporaryFolder> folder_;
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
        ::testing::AddGlobalTestEnvironment(new PrivateConfigurationFolder);
        return RUN_ALL_TESTS();
    }
    return runEachTestInItsOwnProcess(arguments, argc, argv);
}
