// SPDX-License-Identifier: Zlib
#pragma once

// Processes a test starts: programs spawned without a shell, or a function run in a fork of
// the test with an environment of its own, each killed when the test lets go of it.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// How a child process ended: its exit code, or the signal that killed it.
struct ExitStatus {
    bool exited = false;
    int code = 0;
    int signal = 0;

    bool succeeded() const { return exited && code == 0; }
};

std::string describe(const ExitStatus& status);

struct SpawnOptions {
    std::vector<std::string> argv;
    std::string workingDirectory;  // empty: the test's own
    std::vector<std::string> environment;
    // Standard input reads /dev/null; the outputs go to these files, or are the test's own.
    bool inheritOutput = false;
    std::string stdoutPath = "/dev/null";
    std::string stderrPath = "/dev/null";
    int descriptor3 = -1;  // handed to the child as its descriptor 3 when set
    // A group of its own, so that killing the child also kills what it started.
    bool ownProcessGroup = false;
};

// A process the test started. The destructor kills it if it is still running, so a failing test
// never leaves one behind.
class ChildProcess {
  public:
    explicit ChildProcess(const SpawnOptions& options);
    // Runs body in a fork of this process with options' environment, outputs and group (argv
    // and the working directory do not apply); the fork's exit code is what body returns.
    ChildProcess(const SpawnOptions& options, const std::function<int()>& body);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Polls until the process ends or the timeout passes; nothing while it still runs.
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout);
    bool running();
    // User and system time of the whole process, all its threads, in seconds.
    double cpuSeconds() const;
    // Sends the signal to the process, or to its whole group when it has one of its own.
    void signal(int number);
    void kill();
    // Asks the process to end, and kills it if it has not within a few seconds.
    void terminate();

  private:
    pid_t pid_ = -1;
    bool ownGroup_ = false;
    std::optional<ExitStatus> exitStatus_;
};

// What a function run in a fork of the test did: how the fork ended (nothing when it still ran
// after the wait's guard, and was killed), and what it wrote.
struct ForkedRun {
    std::optional<ExitStatus> status;
    std::string output;
    std::string errors;
};
// Runs body in a fork with the environment, so that what it sets up (the environment, a
// display connection, the platform layer's state) stays out of the test's own process.
ForkedRun runForked(const std::vector<std::string>& environment, const std::function<int()>& body);

// This process's environment.
std::vector<std::string> currentEnvironment();
// The environment of this process with name set to value (or removed when value is empty).
std::vector<std::string> environmentWith(const std::string& name, const std::string& value,
                                         std::vector<std::string> base = {});

// Runs a short-lived tool to its end and returns its exit status; its standard output goes to
// output when given.
ExitStatus runTool(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment, std::string* output = nullptr);

// The whole of a file, or an empty string when it cannot be read.
std::string readFile(const std::string& path);

// The path of the running executable.
std::string thisProgram();
