// SPDX-License-Identifier: Zlib
// Without a display the program must say so instead of running invisibly, and its message
// boxes must still reach the user without waiting on anything. Each check runs in a fork of
// the test whose environment alone lacks the display.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/window.h"
#include "waiting.h"

namespace {

WNDCLASSEXA programClass() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = 48;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "D3D9WindowClass";
    return windowClass;
}

// The check's run with no display in its environment and, when given, SDL's driver named.
ForkedRun withoutDisplay(const std::string& driver, const std::function<int()>& check) {
    std::vector<std::string> environment = environmentWith("DISPLAY", "");
    environment = environmentWith("WAYLAND_DISPLAY", "", environment);
    environment = environmentWith("SDL_VIDEODRIVER", driver, environment);
    ForkedRun run = runForked(environment, check);
    EXPECT_TRUE(run.status && run.status->exited)
        << (run.status ? describe(*run.status) : "still running after the guard");
    return run;
}

const char* outcome(bool accepted) {
    return accepted ? "accepted" : "refused";
}

}  // namespace

TEST(DisplayCheck, ADriverThatShowsNothingIsRefusedWithTheReasonOnStderr) {
    const ForkedRun run = withoutDisplay("", [] {
        const WNDCLASSEXA windowClass = programClass();
        std::printf("class %s\n", outcome(RegisterClassExA(&windowClass) != 0));
        return 0;
    });
    EXPECT_EQ(run.output, "class refused\n");
    EXPECT_NE(run.errors.find("no display"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << run.errors;
}

// What refusing the window class says on stderr with this display named.
std::string refusalWith(const std::string& name, const std::string& value) {
    std::vector<std::string> environment = environmentWith("DISPLAY", "");
    environment = environmentWith("WAYLAND_DISPLAY", "", environment);
    environment = environmentWith("SDL_VIDEODRIVER", "", environment);
    environment = environmentWith(name, value, environment);
    const ForkedRun run = runForked(environment, [] {
        const WNDCLASSEXA windowClass = programClass();
        return RegisterClassExA(&windowClass) == 0 ? 0 : 1;
    });
    EXPECT_TRUE(run.status && run.status->exited && run.status->code == 0)
        << (run.status ? describe(*run.status) : "still running after the guard");
    return run.errors;
}

// A display number no server of this machine uses.
std::string unusedDisplay() {
    return ":" + std::to_string(5000 + getpid() % 1000);
}

TEST(DisplayCheck, NoDisplayNamedSaysWhichVariablesToSet) {
    const std::string said = refusalWith("DISPLAY", "");
    EXPECT_NE(said.find("neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos) << said;
}

// libwayland's own complaint about the runtime folder says nothing to a user without a
// desktop session: only the program's reason is shown.
TEST(DisplayCheck, NoRuntimeFolderAddsNoLineOfLibwayland) {
    for (const char* runtimeFolder : {"", "relative/folder"}) {
        const std::string said = refusalWith("XDG_RUNTIME_DIR", runtimeFolder);
        EXPECT_EQ(said.find("XDG_RUNTIME_DIR is invalid"), std::string::npos)
            << "XDG_RUNTIME_DIR=" << runtimeFolder << ": " << said;
        EXPECT_NE(said.find("neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos)
            << said;
    }
}

TEST(DisplayCheck, ADisplayWhereNoServerAnswersIsNamed) {
    const std::string display = unusedDisplay();
    const std::string said = refusalWith("DISPLAY", display);
    EXPECT_NE(said.find("no X server answers on display " + display), std::string::npos) << said;
}

// Reads exactly size bytes, or fewer when the client hangs up first (the display probe only
// connects).
bool readAll(int connection, unsigned char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t count = read(connection, data + done, size - done);
        if (count <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

std::size_t padded(std::size_t size) {
    return (size + 3) & ~std::size_t{3};
}

// Bytes of a server's answer, numbers in the client's byte order.
class Answer {
  public:
    explicit Answer(bool bigEndian) : bigEndian_(bigEndian) {}

    Answer& number(std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (bigEndian_ ? size - 1 - i : i);
            bytes_.push_back(static_cast<unsigned char>((value >> shift) & 0xff));
        }
        return *this;
    }
    Answer& text(const std::string& value) {
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        bytes_.resize(padded(bytes_.size()), 0);
        return *this;
    }
    std::size_t size() const { return bytes_.size(); }
    void append(const Answer& other) {
        bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    }
    void send(int connection) const {
        ::send(connection, bytes_.data(), bytes_.size(), MSG_NOSIGNAL);
    }

  private:
    bool bigEndian_;
    std::vector<unsigned char> bytes_;
};

// Reads a client's whole connection setup; whether it is big-endian, or nothing when it hung up
// first.
std::optional<bool> readSetup(int connection) {
    unsigned char setup[12];
    if (!readAll(connection, setup, sizeof setup)) {
        return std::nullopt;
    }
    const bool bigEndian = setup[0] == 'B';
    const auto field = [&](int at) {
        return bigEndian ? (setup[at] << 8 | setup[at + 1]) : (setup[at + 1] << 8 | setup[at]);
    };
    std::vector<unsigned char> authorization(padded(field(6)) + padded(field(8)));
    if (!readAll(connection, authorization.data(), authorization.size())) {
        return std::nullopt;
    }
    return bigEndian;
}

// Answers one client as an X server that refuses it: it reads the whole connection setup, then
// replies "failed" with the reason and hangs up.
bool refuse(int connection, const std::string& reason) {
    const std::optional<bool> bigEndian = readSetup(connection);
    if (!bigEndian) {
        return false;
    }
    Answer reply(*bigEndian);
    reply.number(0, 1).number(reason.size(), 1).number(11, 2).number(0, 2);
    reply.number(padded(reason.size()) / 4, 2).text(reason);
    reply.send(connection);
    return false;
}

// What Xorg says to a client that brought no cookie where one is needed.
bool refuseWithoutCookie(int connection) {
    return refuse(connection, "No protocol specified\n");
}

bool refuseAsFull(int connection) {
    return refuse(connection, "Maximum number of clients reached");
}

// Answers one client as an X server that lets it in, with one 640 x 480 screen of 24-bit true
// colour, and then, when told to, stops reading: the client's first request meets a closed
// connection. This is the moment a server that hangs up races with the client's next write;
// stopping to read before the answer makes the client lose that race every time.
bool admit(int connection, bool stopReading) {
    const std::optional<bool> bigEndian = readSetup(connection);
    if (!bigEndian) {
        return false;
    }
    constexpr std::uint32_t ROOT = 0x100;
    constexpr std::uint32_t VISUAL = 0x21;
    Answer visual(*bigEndian);
    visual.number(VISUAL, 4).number(4, 1).number(8, 1).number(256, 2);  // TrueColor
    visual.number(0xff0000, 4).number(0xff00, 4).number(0xff, 4).number(0, 4);
    Answer screen(*bigEndian);
    screen.number(ROOT, 4).number(0x20, 4).number(0xffffff, 4).number(0, 4).number(0, 4);
    screen.number(640, 2).number(480, 2).number(170, 2).number(130, 2).number(1, 2).number(1, 2);
    screen.number(VISUAL, 4).number(0, 1).number(0, 1).number(24, 1).number(1, 1);
    screen.number(24, 1).number(0, 1).number(1, 2).number(0, 4);  // the one depth, one visual
    screen.append(visual);
    Answer body(*bigEndian);
    body.number(1, 4).number(0x200000, 4).number(0x1fffff, 4).number(0, 4);
    const std::string vendor = "Test";
    body.number(vendor.size(), 2).number(0xffff, 2).number(1, 1).number(1, 1);
    body.number(*bigEndian ? 1 : 0, 1).number(0, 1).number(32, 1).number(32, 1);
    body.number(8, 1).number(255, 1).number(0, 4).text(vendor);
    body.number(24, 1).number(32, 1).number(32, 1).number(0, 1).number(0, 4);  // the one format
    body.append(screen);
    Answer reply(*bigEndian);
    reply.number(1, 1).number(0, 1).number(11, 2).number(0, 2).number(body.size() / 4, 2);
    reply.append(body);
    if (stopReading) {
        shutdown(connection, SHUT_RD);
    }
    reply.send(connection);
    return true;  // a connection closed at once would show the client its end before it writes
}

bool acceptThenStopReading(int connection) {
    return admit(connection, true);
}

// The clients a server of the test let in, and whether one came when all of them had hung up:
// a real X server left with no client resets itself, and drops the connections that come
// meanwhile. The server thread's alone while it runs.
std::vector<int> admittedClients;
std::atomic<bool> cameToAnEmptyServer = false;

bool hasHungUp(int connection) {
    char byte = 0;
    return recv(connection, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// Lets the first client in and keeps listening to it; lets the later ones in and stops reading.
bool admitNotingAnEmptyServer(int connection) {
    if (!admittedClients.empty() &&
        std::all_of(admittedClients.begin(), admittedClients.end(), hasHungUp)) {
        cameToAnEmptyServer = true;
    }
    admittedClients.push_back(connection);
    return admit(connection, admittedClients.size() > 1);
}

// Never answers, and keeps the connection open until the server ends.
bool neverAnswer(int) {
    return true;
}

bool hangUpAtOnce(int) {
    return false;
}

// Answers as a web server would, whatever it was sent, and keeps the connection open.
bool answerInAnotherProtocol(int connection) {
    const std::string answer = "HTTP/1.1 400 Bad Request\r\n\r\n";
    ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
    return true;
}

// Where a fake server listens: an X display's local socket, its TCP port on the loopback
// address, or a Wayland socket in a folder of the test's.
enum class Listening { XLocal, XTcp, Wayland };

// A display server of the test's own on an unused display, answering each client with answer,
// which tells whether to keep the connection open until the server ends.
class FakeServer {
  public:
    explicit FakeServer(bool (*answer)(int connection), Listening where = Listening::XLocal)
        : display_(unusedDisplay()) {
        if (where == Listening::XTcp) {
            listenOnTcp(6000 + std::stoi(display_.substr(1)));
            display_ = "127.0.0.1" + display_;
        } else if (where == Listening::Wayland) {
            display_ = "/tmp/vantorel-wayland-" + std::to_string(getpid());
            unlink(display_.c_str());
            listenOnUnixSocket(display_, false);
        } else {
            listenOnUnixSocket("/tmp/.X11-unix/X" + display_.substr(1), true);
        }
        if (listening_) {
            server_ = std::thread([this, answer] {
                for (int connection = 0; (connection = accept(listener_, nullptr, nullptr)) >= 0;) {
                    ++connections_;
                    if (answer(connection)) {
                        kept_.push_back(connection);
                    } else {
                        close(connection);
                    }
                }
            });
        }
    }
    ~FakeServer() {
        shutdown(listener_, SHUT_RDWR);
        if (server_.joinable()) {
            server_.join();
        }
        for (const int connection : kept_) {
            close(connection);
        }
        close(listener_);
        if (display_.front() == '/') {
            unlink(display_.c_str());
        }
    }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    bool listening() const { return listening_; }
    int connections() const { return connections_; }
    // The DISPLAY, or for Wayland the WAYLAND_DISPLAY, that names it.
    const std::string& display() const { return display_; }

  private:
    void listenOn(const sockaddr* address, socklen_t length) {
        listening_ =
            listener_ >= 0 && bind(listener_, address, length) == 0 && listen(listener_, 8) == 0;
    }
    void listenOnUnixSocket(const std::string& path, bool abstract) {
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        listenOn(reinterpret_cast<sockaddr*>(&address),
                 static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size()));
    }
    void listenOnTcp(int port) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        const int reuse = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listenOn(reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }

    std::string display_;
    int listener_ = -1;
    bool listening_ = false;
    std::atomic<int> connections_ = 0;
    std::thread server_;
    std::vector<int> kept_;  // the server thread's alone until it is joined
};

// The environment that points SDL at the fake server alone.
std::vector<std::string> environmentFor(const FakeServer& server, Listening where) {
    const bool wayland = where == Listening::Wayland;
    std::vector<std::string> environment =
        environmentWith("DISPLAY", wayland ? "" : server.display());
    environment = environmentWith("WAYLAND_DISPLAY", wayland ? server.display() : "", environment);
    return environmentWith("SDL_VIDEODRIVER", "", environment);
}

struct UnusableServer {
    const char* name;
    bool (*answer)(int connection);
    Listening where;
    const char* said;  // what stderr says after the display's name
};

// Servers that SDL's connection would wait on for ever, or stumble over: the program gives
// up within a few seconds and says what it saw.
const UnusableServer UNUSABLE_SERVERS[] = {
    {"silent X server", neverAnswer, Listening::XLocal, " did not answer within 5 seconds"},
    {"silent X server over TCP", neverAnswer, Listening::XTcp, " did not answer within 5 seconds"},
    {"silent Wayland compositor", neverAnswer, Listening::Wayland,
     " did not answer within 5 seconds"},
    {"X server that hangs up", hangUpAtOnce, Listening::XLocal,
     " closed the connection without answering"},
    {"web server on an X display", answerInAnotherProtocol, Listening::XLocal,
     " is not an X server: it sent \"HTTP/1.1\""},
};

TEST(DisplayCheck, AServerThatCannotBeUsedIsGivenUpOnWithWhatItDid) {
    for (const UnusableServer& unusable : UNUSABLE_SERVERS) {
        SCOPED_TRACE(unusable.name);
        const FakeServer server(unusable.answer, unusable.where);
        ASSERT_TRUE(server.listening());
        const ForkedRun run = runForked(environmentFor(server, unusable.where), [] {
            const WNDCLASSEXA windowClass = programClass();
            return RegisterClassExA(&windowClass) == 0 ? 0 : 1;
        });
        ASSERT_TRUE(run.status) << "still waiting on the server after the guard";
        EXPECT_TRUE(run.status->succeeded()) << describe(*run.status);
        EXPECT_NE(run.errors.find(server.display() + unusable.said), std::string::npos)
            << run.errors;
    }
}

// Nothing is saved yet while the display is awaited: an interrupt or a termination ends the
// program at once, as it would any other.
TEST(DisplayCheck, ASignalEndsTheWaitForASilentServer) {
    const FakeServer server(neverAnswer);
    ASSERT_TRUE(server.listening());
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        const int connectionsBefore = server.connections();
        SpawnOptions options;
        options.environment = environmentFor(server, Listening::XLocal);
        ChildProcess program(options, [] {
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            const WNDCLASSEXA windowClass = programClass();
            return RegisterClassExA(&windowClass) == 0 ? 0 : 1;
        });
        ASSERT_TRUE(waitFor("the program's connection",
                            [&] { return server.connections() > connectionsBefore; }));
        program.signal(signal);
        const std::optional<ExitStatus> status = program.waitForExit(WAIT_GUARD);
        ASSERT_TRUE(status) << "still waiting on the server after the guard";
        EXPECT_TRUE(!status->exited && status->signal == signal) << describe(*status);
    }
}

// The server's own reason is quoted; the advice about cookies comes only when it speaks of them.
TEST(DisplayCheck, AServerThatRefusesIsQuotedAndToldApartFromNone) {
    const struct {
        bool (*answer)(int connection);
        const char* reason;
        bool aboutCookies;
    } refusals[] = {{refuseWithoutCookie, "No protocol specified", true},
                    {refuseAsFull, "Maximum number of clients reached", false}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.reason);
        const FakeServer server(refusal.answer);
        ASSERT_TRUE(server.listening());
        const std::string said = refusalWith("DISPLAY", server.display());
        EXPECT_NE(said.find("the X server on display " + server.display() +
                            " refused the connection, saying \"" + refusal.reason + "\"."),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("XAUTHORITY") != std::string::npos, refusal.aboutCookies) << said;
    }
}

namespace {

// Registers the program's class, which starts the backend, in a child whose only display is
// the fake server's X11 one.
ForkedRun registerClassOn(const FakeServer& server) {
    std::vector<std::string> environment = environmentWith("DISPLAY", server.display());
    environment = environmentWith("WAYLAND_DISPLAY", "", environment);
    environment = environmentWith("SDL_VIDEODRIVER", "", environment);
    return runForked(environment, [] {
        const WNDCLASSEXA windowClass = programClass();
        return RegisterClassExA(&windowClass) == 0 ? 1 : 0;
    });
}

}  // namespace

// A lost connection ends the program with Xlib's message naming the display, not silently by
// SIGPIPE.
TEST(DisplayCheck, AServerThatHangsUpEndsTheProgramWithAMessage) {
    const FakeServer server(acceptThenStopReading);
    ASSERT_TRUE(server.listening());
    const ForkedRun run = registerClassOn(server);
    ASSERT_TRUE(run.status) << "still running after the guard";
    EXPECT_TRUE(run.status->exited && run.status->code != 0) << describe(*run.status);
    EXPECT_NE(run.errors.find(server.display()), std::string::npos) << run.errors;
}

// The probe's connection stays open until SDL has its own, so the server never resets between.
TEST(DisplayCheck, TheServerKeepsAClientFromTheProbeUntilSDLConnects) {
    const FakeServer server(admitNotingAnEmptyServer);
    ASSERT_TRUE(server.listening());
    const ForkedRun run = registerClassOn(server);
    ASSERT_TRUE(run.status) << "still running after the guard";
    EXPECT_GE(server.connections(), 2) << run.errors;
    EXPECT_FALSE(cameToAnEmptyServer) << "a client came to a server its earlier ones had left";
}

TEST(DisplayCheck, ADriverAskedForByNameIsAccepted) {
    const ForkedRun run = withoutDisplay("offscreen", [] {
        const WNDCLASSEXA windowClass = programClass();
        std::printf("class %s\n", outcome(RegisterClassExA(&windowClass) != 0));
        std::printf("same class again %s\n", outcome(RegisterClassExA(&windowClass) != 0));
        std::printf("unregistering %s\n", outcome(UnregisterClassA("D3D9WindowClass", nullptr)));
        std::printf("again %s\n", outcome(UnregisterClassA("D3D9WindowClass", nullptr)));
        return 0;
    });
    EXPECT_EQ(run.output,
              "class accepted\nsame class again refused\nunregistering accepted\nagain refused\n");
}

TEST(DisplayCheck, AWindowTheDriverCannotMakeFailsWithTheReasonOnStderr) {
    const ForkedRun run = withoutDisplay("dummy", [] {
        const WNDCLASSEXA windowClass = programClass();
        std::printf("class %s\n", outcome(RegisterClassExA(&windowClass) != 0));
        const HWND window = CreateWindowExA(0, "D3D9WindowClass", "Vantorel", WS_CAPTION, 0, 0, 320,
                                            240, nullptr, nullptr, nullptr, nullptr);
        std::printf("window %s\n", outcome(window != nullptr));
        std::printf("unregistering %s\n", outcome(UnregisterClassA("D3D9WindowClass", nullptr)));
        return 0;
    });
    EXPECT_EQ(run.output, "class accepted\nwindow refused\nunregistering accepted\n");
    EXPECT_NE(run.errors.find("cannot create the window"), std::string::npos) << run.errors;
}

TEST(DisplayCheck, MessageBoxWithoutADisplayPrintsItsTextAndReturns) {
    const ForkedRun run = withoutDisplay("", [] {
        const int pressed = MessageBoxA(nullptr,
                                        "Application initialization failed!\n\nFailed to "
                                        "create font.",
                                        "Error", MB_ICONERROR);
        std::printf("pressed %s\n", pressed == IDOK ? "OK" : "something else");
        return 0;
    });
    EXPECT_EQ(run.output, "pressed OK\n");
    EXPECT_EQ(run.errors, "Application initialization failed!\n\nFailed to create font.\n");
}

// A compiler's log of many errors does not flood stderr: its first errors stand for the rest.
TEST(DisplayCheck, MessageBoxWritesAtMostTwentyErrorsOfALogToStderr) {
    const ForkedRun run = withoutDisplay("", [] {
        std::string text = "Application initialization failed!\n\n";
        for (int line = 1; line <= 100; ++line) {
            text += "normal_mapping.fx(" + std::to_string(line) + "): error: unknown name\n";
        }
        MessageBoxA(nullptr, text.c_str(), "Error", MB_ICONERROR);
        return 0;
    });
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 2 + 20 + 1) << run.errors;
    EXPECT_NE(run.errors.find("(20): error"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("\nand 80 more errors\n"), std::string::npos) << run.errors;
}
