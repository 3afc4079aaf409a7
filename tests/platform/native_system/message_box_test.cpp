// SPDX-License-Identifier: Zlib
// A start-up error box waits for its button; an interrupt from the terminal or a request to
// terminate must still end the program, box and all.

#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/window.h"
#include "waiting.h"
#include "x_display.h"

namespace {

constexpr const char* BOX_CAPTION = "Vantorel signal test";

// The backend runs (SDL's signal handlers with it) and the box waits.
int showBox() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = 48;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "D3D9WindowClass";
    if (RegisterClassExA(&windowClass) == 0) {
        return 2;
    }
    MessageBoxA(nullptr, "Application initialization failed!", BOX_CAPTION, MB_OK | MB_ICONERROR);
    return 0;
}

// A process's state and parent, from its stat line: after the command's name in parentheses
// (which may itself hold spaces and parentheses).
struct ProcessState {
    char state = 0;
    pid_t parent = 0;
};

std::optional<ProcessState> processState(const std::filesystem::path& folder) {
    std::ifstream stat(folder / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t nameEnd = line.rfind(')');
    ProcessState found;
    if (nameEnd == std::string::npos ||
        !(std::istringstream(line.substr(nameEnd + 1)) >> found.state >> found.parent)) {
        return std::nullopt;
    }
    return found;
}

std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::optional<ProcessState> found = processState(entry.path());
        if (found && found->parent == parent) {
            children.push_back(std::stoi(name));
        }
    }
    return children;
}

// Gone, or a zombie that only waits to be reaped by whoever adopted it.
bool hasEnded(pid_t process) {
    const std::optional<ProcessState> found = processState("/proc/" + std::to_string(process));
    return !found || found->state == 'Z';
}

}  // namespace

TEST(ErrorBox, AnInterruptOrATerminationEndsTheProgramWhileTheBoxWaits) {
    const XDisplay x;
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        // In a process group of its own, as a program started from a shell is.
        SpawnOptions options;
        options.environment = currentEnvironment();
        options.inheritOutput = true;
        options.ownProcessGroup = true;
        ChildProcess program(options, showBox);
        EXPECT_TRUE(waitFor("the box", [&] { return x.findWindow(BOX_CAPTION).has_value(); }));
        // To the whole group, as a terminal sends Ctrl+C: the program and the box's process.
        program.signal(signal);
        const std::optional<ExitStatus> status = program.waitForExit(WAIT_GUARD);
        ASSERT_TRUE(status) << "the program still waited for its box " << WAIT_GUARD.count()
                            << " s after the signal";
        EXPECT_TRUE(!status->exited && status->signal == signal) << describe(*status);
    }
}

// Killed alone, however it is killed, the program takes the box's process with it.
TEST(ErrorBox, TheBoxsProcessEndsWithTheProgramHoweverItEnds) {
    const XDisplay x;
    for (int signal : {SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        SpawnOptions options;
        options.environment = currentEnvironment();
        options.inheritOutput = true;
        ChildProcess program(options, showBox);
        ASSERT_TRUE(waitFor("the box", [&] { return x.findWindow(BOX_CAPTION).has_value(); }));
        const std::vector<pid_t> boxProcesses = childrenOf(program.pid());
        ASSERT_EQ(boxProcesses.size(), 1u) << "the box's process";
        kill(program.pid(), signal);
        ASSERT_TRUE(program.waitForExit(WAIT_GUARD)) << "the program outlived the signal";
        EXPECT_TRUE(waitFor("the box's process to end", [&] { return hasEnded(boxProcesses[0]); }));
        EXPECT_TRUE(
            waitFor("the box to go", [&] { return !x.findWindow(BOX_CAPTION).has_value(); }));
    }
}
