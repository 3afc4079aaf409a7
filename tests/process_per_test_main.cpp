// SPDX-License-Identifier: Zlib
// The tests' entry point. The program keeps its state in globals and function-local statics
// (the camera, the input singletons, the frame timer), so each test needs a process of its
// own. CTest starts one per test; run by hand with several tests selected, this main starts
// itself once per test in the same way and sums up the results.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* CHILD_MARK = "VANTOREL_TEST_CHILD";

// This executable's path; "/proc/self/exe" itself would name the shell inside popen.
std::string thisProgram() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The full names of the tests the filter selects, from --gtest_list_tests: "Suite." lines,
// then indented test names, each perhaps followed by a "  # ..." comment.
std::vector<std::string> selectedTests() {
    const std::string command = "'" + thisProgram() + "' --gtest_list_tests '--gtest_filter=" +
                                ::testing::GTEST_FLAG(filter) + "' 2>/dev/null";
    std::vector<std::string> names;
    FILE* listing = popen(command.c_str(), "r");
    if (listing == nullptr) {
        return names;
    }
    std::string suite;
    char line[4096];
    while (std::fgets(line, sizeof line, listing) != nullptr) {
        std::string text(line);
        text = text.substr(0, text.find_first_of("#\n"));
        text = text.substr(0, text.find_last_not_of(' ') + 1);
        if (text.empty()) {
            continue;
        }
        if (text[0] != ' ') {
            suite = text;
        } else {
            names.push_back(suite + text.substr(text.find_first_not_of(' ')));
        }
    }
    pclose(listing);
    return names;
}

// Runs one test in a fresh copy of this program and returns whether it passed.
bool runInChild(const std::string& name, int argc, char** argv) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        std::vector<std::string> arguments = {"/proc/self/exe", "--gtest_filter=" + name};
        for (int i = 1; i < argc; ++i) {
            arguments.emplace_back(argv[i]);
        }
        std::vector<char*> pointers;
        for (std::string& argument : arguments) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        setenv(CHILD_MARK, "1", 1);
        execv(pointers[0], pointers.data());
        std::perror("cannot start the test");
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has taken the gtest flags out of argv; what is left goes to each child.
    if (::testing::GTEST_FLAG(list_tests) || std::getenv(CHILD_MARK) != nullptr) {
        return RUN_ALL_TESTS();
    }
    // A filter naming one test exactly, as CTest passes it, needs no listing.
    const std::string filter = ::testing::GTEST_FLAG(filter);
    if (filter.find_first_of("*?:-") == std::string::npos) {
        return RUN_ALL_TESTS();
    }
    const std::vector<std::string> selected = selectedTests();
    if (selected.size() <= 1) {
        return RUN_ALL_TESTS();
    }
    std::vector<std::string> failed;
    for (const std::string& name : selected) {
        if (!runInChild(name, argc, argv)) {
            failed.push_back(name);
        }
    }
    std::printf("\n%zu tests, each in its own process: %zu passed, %zu failed\n", selected.size(),
                selected.size() - failed.size(), failed.size());
    for (const std::string& name : failed) {
        std::printf("  FAILED %s\n", name.c_str());
    }
    return failed.empty() ? 0 : 1;
}
