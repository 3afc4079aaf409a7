// SPDX-License-Identifier: Zlib
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "temporary_folder.h"
#include "waiting.h"

namespace {

// Starts other programs, or a function in a fork of the test, and collects how they end and what
// they print. A ChildProcess is made by spawn or by fork, then polled with waitpid; the status is
// kept in exitStatus_, because a process can be reaped just once. Signals go out after a check
// through running(), so they do not reach a pid that was already reaped. runTool gathers output
// through a pipe, while the forking helper uses files in a temporary folder.
std::vector<char*> pointersTo(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& text : strings) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    // The exec family finds the end of the list by this null pointer. The other pointers borrow
    // from the strings, which must stay alive and unchanged while the list is used.
    pointers.push_back(nullptr);
    return pointers;
}

// Decodes the packed value from waitpid. A call of exit(3) gives exited with code 3, and a death
// by SIGKILL gives signal 9 with exited left as it starts.
ExitStatus statusFrom(int waitStatus) {
    ExitStatus status;
    if (WIFEXITED(waitStatus)) {
        status.exited = true;
        status.code = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        status.signal = WTERMSIG(waitStatus);
    }
    return status;
}

// Owns a list of file actions for one spawn.
class FileActions {
  public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    // A copy would destroy the same list twice.
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    // Only recorded here; the child carries the actions out in the order they were added. The mode
    // 0644 matters just when the flags include O_CREAT.
    void openAs(int fd, const std::string& path, int flags) {
        posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(), flags, 0644);
    }
    void dupAs(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }
    void changeDirectory(const std::string& path) {
        posix_spawn_file_actions_addchdir_np(&actions_, path.c_str());
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

// Owns the attributes of one spawn.
class Attributes {
  public:
    Attributes() { posix_spawnattr_init(&attributes_); }
    ~Attributes() { posix_spawnattr_destroy(&attributes_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    // Group 0 means a new group with the child's own pid as its number, which is what lets a
    // negative pid reach it later. Without the flag the group setting would be ignored.
    void ownProcessGroup() {
        posix_spawnattr_setpgroup(&attributes_, 0);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
    }
    const posix_spawnattr_t* get() const { return &attributes_; }

  private:
    posix_spawnattr_t attributes_;
};

// A name without a slash is searched for in this process's PATH, not in the one from environment.
// Failure is reported by the return value rather than errno, and it becomes an exception, so a
// returned pid belongs to a started process.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const FileActions& actions, const Attributes& attributes = Attributes()) {
    pid_t pid = -1;
    std::vector<char*> args = pointersTo(argv);
    std::vector<char*> env = pointersTo(environment);
    const int error =
        posix_spawnp(&pid, args[0], actions.get(), attributes.get(), args.data(), env.data());
    if (error != 0) {
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    }
    return pid;
}

// Makes fd refer to the opened file and closes the spare descriptor. The result is false when the
// file cannot be opened or duplicated.
bool redirect(int fd, const std::string& path, int flags) {
    const int opened = open(path.c_str(), flags, 0644);
    if (opened < 0) {
        return false;
    }
    const bool done = dup2(opened, fd) == fd;
    close(opened);
    return done;
}

// In the fork: the options' outputs, group and environment, then body.
int runForked(const SpawnOptions& options, const std::function<int()>& body) {
    if (options.ownProcessGroup) {
        setpgid(0, 0);
    }
    const bool redirected =
        redirect(STDIN_FILENO, "/dev/null", O_RDONLY) &&
        (options.inheritOutput ||
         (redirect(STDOUT_FILENO, options.stdoutPath, O_WRONLY | O_CREAT | O_TRUNC) &&
          redirect(STDERR_FILENO, options.stderrPath, O_WRONLY | O_CREAT | O_TRUNC)));
    if (!redirected) {
        // Ends with the code that shells use for a command that could not be run; body has not
        // been called.
        return 127;
    }
    clearenv();
    for (const std::string& entry : options.environment) {
        // putenv keeps the pointer instead of copying, so options must outlive body.
        putenv(const_cast<char*>(entry.c_str()));
    }
    const int code = body();
    // The caller leaves with _exit, which does not flush stdio, so text still buffered would be
    // lost.
    std::fflush(nullptr);
    return code;
}

}  // namespace

// Anything that did not exit is described as killed, for example "exit status 3" or "killed by
// signal 9 (Killed)".
std::string describe(const ExitStatus& status) {
    if (status.exited) {
        return "exit status " + std::to_string(status.code);
    }
    return "killed by signal " + std::to_string(status.signal) + " (" + strsignal(status.signal) +
           ")";
}

ChildProcess::ChildProcess(const SpawnOptions& options) : ownGroup_(options.ownProcessGroup) {
    FileActions actions;
    actions.openAs(STDIN_FILENO, "/dev/null", O_RDONLY);
    if (!options.inheritOutput) {
        actions.openAs(STDOUT_FILENO, options.stdoutPath, O_WRONLY | O_CREAT | O_TRUNC);
        actions.openAs(STDERR_FILENO, options.stderrPath, O_WRONLY | O_CREAT | O_TRUNC);
    }
    // A negative number means that the child gets no descriptor from here.
    if (options.descriptor3 >= 0) {
        actions.dupAs(options.descriptor3, 3);
    }
    // Added after the opens, so relative output paths are resolved from the parent's folder and
    // not from the new one.
    if (!options.workingDirectory.empty()) {
        actions.changeDirectory(options.workingDirectory);
    }
    Attributes attributes;
    if (options.ownProcessGroup) {
        attributes.ownProcessGroup();
    }
    pid_ = spawn(options.argv, options.environment, actions, attributes);
}

ChildProcess::ChildProcess(const SpawnOptions& options, const std::function<int()>& body)
    : ownGroup_(options.ownProcessGroup) {
    // A fork copies unwritten stdio buffers, so without this the child would print the same text a
    // second time.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error(std::string("cannot fork the test: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        // The child must not return into the test runner. _exit also skips the exit handlers and
        // static destructors, which belong to the parent.
        _exit(runForked(options, body));
    }
}

ChildProcess::~ChildProcess() {
    kill();
}

// Polls every 10 ms until the child ends or the time is up; an empty result means it is still
// running. The child is checked before the clock, so a timeout of 0 still looks once. After the
// first success the stored status is returned without another waitpid.
std::optional<ExitStatus> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exitStatus_) {
        int waitStatus = 0;
        if (waitpid(pid_, &waitStatus, WNOHANG) == pid_) {
            exitStatus_ = statusFrom(waitStatus);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return exitStatus_;
}

// Also reaps a child that has ended and stores its status, which is why it is not const.
bool ChildProcess::running() {
    return !waitForExit(std::chrono::milliseconds(0));
}

double ChildProcess::cpuSeconds() const {
    std::ifstream file("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses; the fields after it are plain.
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos) {
        throw std::runtime_error("cannot read the processor time of process " +
                                 std::to_string(pid_));
    }
    // Skips the closing parenthesis and the space after it, so the first field read is the state.
    std::istringstream fields(text.substr(nameEnd + 2));
    std::string field;
    // After the name: state is field 3, utime field 14 and stime field 15.
    for (int number = 3; number < 14; ++number) {
        fields >> field;
    }
    long long userTicks = 0;
    long long systemTicks = 0;
    fields >> userTicks >> systemTicks;
    // The kernel counts in clock ticks: at 100 ticks a second, 150 user and 50 system ticks give
    // 2.0 seconds.
    return static_cast<double>(userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Does nothing once the child has ended. With a group of its own, the negative pid sends the
// signal to the whole group.
void ChildProcess::signal(int number) {
    if (pid_ > 0 && running()) {
        ::kill(ownGroup_ ? -pid_ : pid_, number);
    }
}

// SIGKILL cannot be caught, so the wait mainly reaps the child; it is limited to 5 seconds so that
// a test cannot hang here.
void ChildProcess::kill() {
    if (pid_ > 0 && running()) {
        signal(SIGKILL);
        waitForExit(std::chrono::seconds(5));
    } else if (pid_ > 0 && ownGroup_) {
        // What the process started may outlive it.
        ::kill(-pid_, SIGKILL);
    }
}

// Gives the child 3 seconds to end by itself. The final kill() then deals with a child that
// ignored SIGTERM, or with the rest of its group if it has gone.
void ChildProcess::terminate() {
    if (pid_ > 0 && running()) {
        signal(SIGTERM);
        waitForExit(std::chrono::seconds(3));
    }
    kill();
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

// An empty base stands for the current environment, and an empty value removes the variable
// instead of setting it to nothing.
std::vector<std::string> environmentWith(const std::string& name, const std::string& value,
                                         std::vector<std::string> base) {
    if (base.empty()) {
        base = currentEnvironment();
    }
    std::vector<std::string> result;
    for (const std::string& entry : base) {
        // True unless the entry starts with the name and an equals sign; the sign keeps PATH from
        // also matching PATH_EXTRA.
        if (entry.rfind(name + "=", 0) != 0) {
            result.push_back(entry);
        }
    }
    if (!value.empty()) {
        result.push_back(name + "=" + value);
    }
    return result;
}

ExitStatus runTool(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment, std::string* output) {
    int pipeEnds[2];
    // Close-on-exec keeps both original ends out of the tool; it holds only the copy made as its
    // standard output, since a duplicated descriptor loses that flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe for " + argv[0]);
    }
    FileActions actions;
    actions.openAs(STDIN_FILENO, "/dev/null", O_RDONLY);
    actions.dupAs(pipeEnds[1], STDOUT_FILENO);
    pid_t pid = -1;
    try {
        pid = spawn(argv, environment, actions);
    } catch (...) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        throw;
    }
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    // Reads to the end before waiting, because a tool that fills the pipe would block and never
    // exit. The end comes once no process holds the write end, which is why this process closed
    // its own first.
    while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);
    int waitStatus = 0;
    waitpid(pid, &waitStatus, 0);
    // A null output means that the caller wants just the status; the text was still drained.
    if (output != nullptr) {
        *output = text;
    }
    return statusFrom(waitStatus);
}

ForkedRun runForked(const std::vector<std::string>& environment, const std::function<int()>& body) {
    const TemporaryFolder folder("vantorel-fork");
    SpawnOptions options;
    options.environment = environment;
    options.stdoutPath = (folder / "stdout.txt").string();
    options.stderrPath = (folder / "stderr.txt").string();
    // Lets the destructor reach processes that body started, not only the fork itself.
    options.ownProcessGroup = true;
    ForkedRun run;
    {
        // The inner block ends the child before the files are read, so one that ran past
        // WAIT_GUARD is killed first and its output so far is still returned.
        ChildProcess child(options, body);
        run.status = child.waitForExit(WAIT_GUARD);
    }
    run.output = readFile(options.stdoutPath);
    run.errors = readFile(options.stderrPath);
    return run;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Follows the link that Linux keeps to the running executable. The error_code form does not throw
// for a failed lookup; the result is then empty.
std::string thisProgram() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}
