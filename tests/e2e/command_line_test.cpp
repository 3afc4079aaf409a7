// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.h"
#include "options/options.h"

namespace {

struct ProgramRun {
    ExitStatus status;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the program with the arguments and without any display, so that reaching the window
// system would end it with a start-up error instead of the status the command line asks for.
ProgramRun runProgram(const std::vector<std::string>& arguments) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantorel-command-line-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the name of a new folder belonging
    // to this run alone.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    const std::filesystem::path folder = pattern;
    SpawnOptions options;
    options.argv = {VANTOREL_PROGRAM};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    // An empty value removes the variable. The inner call's result is the base of the outer one,
    // so both variables are gone.
    options.environment = environmentWith("WAYLAND_DISPLAY", "", environmentWith("DISPLAY", ""));
    options.stdoutPath = folder / "stdout";
    options.stderrPath = folder / "stderr";
    ChildProcess program(options);
    const std::optional<ExitStatus> status = program.waitForExit(std::chrono::seconds(30));
    if (!status) {
        // Leaving by the exception destroys program, which kills the process if it is still
        // running.
        throw std::runtime_error("the program still ran after 30 s");
    }
    // The outputs are read once the process has ended and before the folder that holds them is
    // removed.
    ProgramRun run{*status, readFile(folder / "stdout"), readFile(folder / "stderr")};
    std::filesystem::remove_all(folder);
    return run;
}

void expectExitCode(const ExitStatus& status, int code) {
    // Both parts are needed: code is 0 by default, so a process killed by a signal could otherwise
    // pass for a success.
    EXPECT_TRUE(status.exited && status.code == code) << describe(status);
}

}  // namespace

TEST(CommandLine, HelpAndVersionGoToStdoutWithStatusZero) {
    const ProgramRun help = runProgram({"--help"});
    expectExitCode(help.status, 0);
    // Compared with the text the options code itself produces, so a change to the help needs no
    // change here.
    EXPECT_EQ(help.out, usageText());
    EXPECT_EQ(help.err, "");

    const ProgramRun version = runProgram({"--version"});
    expectExitCode(version.status, 0);
    EXPECT_EQ(version.out, "Vantorel " VANTOREL_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST(CommandLine, ARefusedOptionIsNamedInOneLineWithAPointerToTheHelpAndStatusTwo) {
    for (const auto& [word, line] :
         {std::pair<std::string, std::string>{"--fulscreen", "unknown option '--fulscreen'"},
          {"stray", "unexpected argument 'stray'"}}) {
        const ProgramRun run = runProgram({word});
        expectExitCode(run.status, 2);
        EXPECT_EQ(run.out, "");
        // The whole of stderr is compared, so an additional warning would fail the test as well.
        EXPECT_EQ(run.err, "vantorel: " + line + "\nTry 'vantorel --help' for more information.\n");
    }
}
