// SPDX-License-Identifier: Zlib
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// How a child process ended: its exit code, or the signal that killed it.
struct ExitStatus {
    bool exited = false;
    int code = 0;
    int signal = 0;
};

std::string describe(const ExitStatus& status);

struct SpawnOptions {
    std::vector<std::string> argv;
    std::string workingDirectory;  // empty: the test's own
    std::vector<std::string> environment;
    std::string stdoutPath = "/dev/null";
    std::string stderrPath = "/dev/null";
    int descriptor3 = -1;  // handed to the child as its descriptor 3 when set
};

// A process the test started. The destructor kills it if it is still running, so a failing test
// never leaves one behind.
class ChildProcess {
  public:
    explicit ChildProcess(const SpawnOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Polls until the process ends or the timeout passes; nothing while it still runs.
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout);
    bool running();
    // User and system time of the whole process, all its threads, in seconds.
    double cpuSeconds() const;
    void kill();
    // Asks the process to end, and kills it if it has not within a few seconds.
    void terminate();

  private:
    pid_t pid_ = -1;
    std::optional<ExitStatus> exitStatus_;
};

// The environment of this process with name set to value (or removed when value is empty).
std::vector<std::string> environmentWith(const std::string& name, const std::string& value,
                                         std::vector<std::string> base = {});

// Runs a short-lived tool to its end and returns its exit status; its standard output goes to
// output when given.
ExitStatus runTool(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment, std::string* output = nullptr);
