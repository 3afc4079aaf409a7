// SPDX-License-Identifier: Zlib
// The one recording and the one replay of a run, and the hooks through which the backends'
// reads pass.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "platform/journal.h"
#include "platform/journal/hooks.h"
#include "platform/journal/journal_format.h"

namespace journal {

namespace {

struct Recording {
    std::string path;
    std::FILE* file = nullptr;
    Encoder encoder;
    // The bytes on disk up to the end of the last pass written whole.
    off_t wholeBytes = 0;
};

// One running replay with a lookahead of one record: next is waiting to be handed out while
// hasNext is true. The decoder reads from in, so in is declared before it and outlives it on
// destruction. usableEnd is the byte offset, counted from the file's start, at which handing out
// stops.
struct Replay {
    std::string path;
    std::ifstream in;
    std::unique_ptr<Decoder> decoder;
    std::uint64_t usableEnd = 0;
    bool thenLive = false;
    bool hasNext = false;
    Event next;
};

// A null pointer means that side is not running; the two do not depend on each other. replayState
// stays after the replay object is gone, so the way it ended can still be asked for.
struct Session {
    std::unique_ptr<Recording> recording;
    std::unique_ptr<Replay> replay;
    ReplayState replayState = ReplayState::none;
};

// Never destroyed: the input singletons give their devices back at process exit, after
// ordinary statics are gone.
Session& session() {
    static Session* const theSession = new Session;
    return *theSession;
}

std::string reasonOf(int error) {
    return std::strerror(error);
}

// --- Recording ---

void stopRecording(const char* why) {
    Recording& recording = *session().recording;
    std::fprintf(stderr, "Vantorel: cannot write the journal %s: %s; recording stopped\n",
                 recording.path.c_str(), why);
    // A write that failed may have left part of its pass (a full disk takes what fits); cut
    // back to the last whole pass, so that the journal stays one that replays.
    const int descriptor = dup(fileno(recording.file));
    std::fclose(recording.file);
    if (descriptor >= 0) {
        (void)ftruncate(descriptor, recording.wholeBytes);
        close(descriptor);
    }
    session().recording.reset();
}

// Closes a journal whose start failed, and removes the file the start made (or emptied), so a
// refused recording leaves nothing behind; only a regular file that the path itself names, so
// that a device or a link given as the journal is never removed.
void discardUnstarted(std::FILE* file, const std::string& path) {
    struct stat opened = {};
    struct stat named = {};
    const bool made = fstat(fileno(file), &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
                      S_ISREG(opened.st_mode) && opened.st_dev == named.st_dev &&
                      opened.st_ino == named.st_ino;
    std::fclose(file);
    if (made) {
        unlink(path.c_str());
    }
}

// A write past the file size limit (ulimit -f) would kill the program with SIGXFSZ, leaving the
// journal it could not write; ignored, the write fails with EFBIG and is reported as a full disk
// is. A handler someone installed stays.
void reportWritesPastTheSizeLimit() {
    struct sigaction action = {};
    if (sigaction(SIGXFSZ, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) {
        action.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &action, nullptr);
    }
}

// Writes out what the encoder holds: called at the end of every pass, so the file always
// ends with a whole pass.
void flushRecording() {
    Recording& recording = *session().recording;
    std::string& bytes = recording.encoder.bytes();
    if (std::fwrite(bytes.data(), 1, bytes.size(), recording.file) != bytes.size() ||
        std::fflush(recording.file) != 0) {
        stopRecording(reasonOf(errno).c_str());
        return;
    }
    recording.wholeBytes += static_cast<off_t>(bytes.size());
    bytes.clear();
}

// Null while nothing is recorded; the hooks test for that before they write.
Encoder* encoder() {
    return session().recording ? &session().recording->encoder : nullptr;
}

// --- Replay ---

const char* describe(Kind kind) {
    switch (kind) {
        case Kind::passEnd:
            return "the end of a pass";
        case Kind::frequency:
            return "the counter's frequency";
        case Kind::counter:
            return "a counter reading";
        case Kind::foreground:
            return "the foreground window";
        case Kind::acquire:
            return "an input device's acquisition";
        case Kind::keys:
            return "a keyboard read";
        case Kind::mouse:
            return "a mouse read";
        case Kind::readFailed:
            return "a failed device read";
        case Kind::message:
            return "a message";
        case Kind::end:
            return "the journal's end";
        case Kind::settings:
            return "the start settings";
        case Kind::gamepad:
            return "a game controller read";
    }
    return "an unknown record";
}

// Null before a replay starts and after finishReplay; the hooks choose between live and journal
// values by it.
Replay* replay() {
    return session().replay.get();
}

// The record the replay hands out next, or null at the usable end.
const Event* peekEvent() {
    Replay& r = *replay();
    // Decodes at most one record ahead and keeps it until takeEvent, so repeated peeks see the
    // same record. The problem text is dropped because scan has already decoded the whole file
    // without one.
    if (!r.hasNext && r.decoder->offset() < r.usableEnd) {
        std::string problem;
        r.hasNext = r.decoder->next(r.next, problem);
    }
    // An end record counts as the end: nothing takes it, so a later peek finds it again and
    // returns null once more.
    return r.hasNext && r.next.kind != Kind::end ? &r.next : nullptr;
}

// Marks the lookahead as used but leaves its contents, which stay until a later peek decodes over
// them. expect relies on this when it returns a reference to a record it has taken.
void takeEvent() {
    replay()->hasNext = false;
}

// Destroys the decoder and the lookahead, so a pointer from peekEvent is invalid afterwards. The
// hooks then return live values.
void finishReplay(ReplayState how) {
    session().replay.reset();
    session().replayState = how;
}

// The program read something other than what the journal holds next: it was recorded by a
// program that behaves differently, and nothing it holds from here on can be trusted.
[[noreturn]] void diverged(const char* wanted, const Event* found) {
    std::fprintf(stderr,
                 "Vantorel: the journal %s does not fit this program: it holds %s where the "
                 "program reads %s\n",
                 replay()->path.c_str(), found != nullptr ? describe(found->kind) : "its end",
                 wanted);
    std::exit(2);
}

// Takes the next record if it has the wanted kind and ends the program otherwise. The reference
// points into the lookahead and holds until the next peek, so callers copy what they need at once.
const Event& expect(Kind kind, const char* wanted) {
    const Event* event = peekEvent();
    if (event == nullptr || event->kind != kind) {
        // Does not return, so event is non-null below.
        diverged(wanted, event);
    }
    takeEvent();
    return *event;
}

// Starting a replay reads the file twice, once to scan it and once to hand it out, which a pipe
// would not allow. stat follows symbolic links, so a link to a regular file is accepted.
bool isRegularFile(const std::string& path, std::string& problem) {
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0) {
        problem = reasonOf(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = "it is not a regular file";
        return false;
    }
    return true;
}

// The one buffer size per device that deviceState lets through; it must match what
// replayDeviceState copies into the caller's buffer.
constexpr std::size_t snapshotSize(Device device) {
    return device == Device::keyboard ? sizeof(KeySnapshot) : sizeof(DIMOUSESTATE);
}

HRESULT replayDeviceState(Device device, void* data) {
    const Event* event = peekEvent();
    // A failed read is a record kind of its own, so it is looked for first, and it must belong to
    // the device asked for. Otherwise expect demands a state record of that device.
    if (event != nullptr && event->kind == Kind::readFailed && event->device == device) {
        takeEvent();
        return event->result;
    }
    if (device == Device::keyboard) {
        expect(Kind::keys, describe(Kind::keys));
        // The event itself carries no key states. The record lists changes, which the decoder has
        // applied to its full table, and that table is current until another keyboard record is
        // decoded.
        std::memcpy(data, replay()->decoder->keys().data(), sizeof(KeySnapshot));
    } else {
        const Event& mouse = expect(Kind::mouse, describe(Kind::mouse));
        std::memcpy(data, &mouse.mouse, sizeof(DIMOUSESTATE));
    }
    return DI_OK;
}

// Message records come out as messages and a pass end as an empty queue. Without remove the record
// stays for the next call. With the records passEnd, message A, passEnd left, three removing calls
// give FALSE, then A, then the end of the replay.
BOOL replayPeek(MSG* message, BOOL live, HWND programWindow, bool remove) {
    // The user's close request (or the program's own, which the journal holds too) ends the
    // replay at once.
    if (live && message->message == WM_CLOSE) {
        finishReplay(ReplayState::ended);
        return live;
    }
    const Event* event = peekEvent();
    if (event != nullptr && event->kind == Kind::passEnd && remove) {
        takeEvent();
        // The frame that follows a pass's end was not recorded when nothing follows it.
        if (peekEvent() != nullptr) {
            return FALSE;
        }
        event = nullptr;
    }
    if (event == nullptr) {
        // thenLive lives in the replay object, so it is read before finishReplay destroys that
        // object.
        if (replay()->thenLive) {
            finishReplay(ReplayState::wentLive);
            return live;
        }
        // The close request made here replaces whatever the backend had put into message.
        finishReplay(ReplayState::ended);
        *message = {programWindow, WM_CLOSE, 0, 0, 0, {}};
        return TRUE;
    }
    // Reached without remove: the pass end stays in place until a removing call takes it.
    if (event->kind == Kind::passEnd) {
        return FALSE;
    }
    if (event->kind != Kind::message) {
        diverged("the message queue", event);
    }
    *message = {event->toWindow ? programWindow : nullptr,
                event->message,
                event->wParam,
                event->lParam,
                0,
                {}};
    if (remove) {
        takeEvent();
    }
    return TRUE;
}

}  // namespace

// --- Hooks ---

std::int64_t frequency(std::int64_t live) {
    // The value the program gets is also the value written, so recording a replay stores what was
    // replayed. The other hooks keep the same order: replay first, then encode.
    const std::int64_t value =
        replay() ? expect(Kind::frequency, describe(Kind::frequency)).value : live;
    if (Encoder* e = encoder()) {
        e->frequency(value);
    }
    return value;
}

std::int64_t counter(std::int64_t live) {
    const std::int64_t value =
        replay() ? expect(Kind::counter, describe(Kind::counter)).value : live;
    if (Encoder* e = encoder()) {
        e->counter(value);
    }
    return value;
}

// The journal stores whether the program's window was in front, not a handle, as handles differ
// between runs. A replay therefore gives null for any other window, while without a replay the
// live handle passes through.
HWND foregroundWindow(HWND live, HWND programWindow) {
    bool isProgramWindow = live != nullptr && live == programWindow;
    if (replay()) {
        isProgramWindow = expect(Kind::foreground, describe(Kind::foreground)).value == 1;
    }
    if (Encoder* e = encoder()) {
        e->foreground(isProgramWindow);
    }
    return isProgramWindow ? programWindow : (replay() ? nullptr : live);
}

HRESULT acquire(Device device, HRESULT live) {
    HRESULT result = live;
    if (replay()) {
        const Event& event = expect(Kind::acquire, describe(Kind::acquire));
        if (event.device != device) {
            diverged("another device's acquisition", &event);
        }
        result = event.result;
    }
    if (Encoder* e = encoder()) {
        e->acquire(device, result);
    }
    return result;
}

HRESULT deviceState(Device device, HRESULT live, void* data, DWORD size) {
    // A read of the wrong size is refused by the backend and tells the program nothing.
    if (data == nullptr || size != snapshotSize(device)) {
        return live;
    }
    const HRESULT result = replay() ? replayDeviceState(device, data) : live;
    if (Encoder* e = encoder()) {
        // After a failure data is not looked at; the result code is what a replay needs.
        if (FAILED(result)) {
            e->readFailed(device, result);
        } else if (device == Device::keyboard) {
            KeySnapshot keys;
            std::memcpy(keys.data(), data, keys.size());
            e->keys(keys);
        } else {
            DIMOUSESTATE state;
            std::memcpy(&state, data, sizeof state);
            e->mouse(state);
        }
    }
    return result;
}

DWORD gamepadState(DWORD userIndex, DWORD live, XINPUT_STATE* state) {
    DWORD result = live;
    if (replay()) {
        const Event* event = peekEvent();
        // Empty slots leave no record, so a mismatch is an ordinary answer here and not a
        // divergence. If the next record is for slot 1, a query for slot 0 returns
        // ERROR_DEVICE_NOT_CONNECTED and leaves the record for the query of slot 1.
        const bool held =
            event != nullptr && event->kind == Kind::gamepad && event->userIndex == userIndex;
        result = held ? ERROR_SUCCESS : ERROR_DEVICE_NOT_CONNECTED;
        if (held) {
            *state = event->gamepad;
            takeEvent();
        }
    }
    Encoder* e = encoder();
    // The decoder rejects a slot of XUSER_MAX_COUNT or more, so such an index is kept out of the
    // file.
    if (e != nullptr && result == ERROR_SUCCESS && userIndex < XUSER_MAX_COUNT) {
        e->gamepad(userIndex, *state);
    }
    return result;
}

BOOL peekMessage(MSG* message, BOOL live, HWND programWindow, bool remove) {
    const BOOL taken = replay() ? replayPeek(message, live, programWindow, remove) : live;
    Encoder* e = encoder();
    if (e == nullptr || !remove) {
        return taken;
    }
    if (taken) {
        // The target is reduced to a window or none; replayPeek turns it back into programWindow
        // or null.
        e->message(message->hwnd != nullptr, message->message, message->wParam, message->lParam);
    } else {
        // A removing call that finds the queue empty closes the pass, and the records buffered
        // since the last one go to the file together.
        e->passEnd();
        flushRecording();
    }
    return taken;
}

bool replayingMessages() {
    return replay() != nullptr;
}

}  // namespace journal

using namespace journal;

// Looks at the next record alone, so a replay must call this at the same point as the recording
// did, ahead of the other reads. A record of another kind is left in place.
std::string journalStartSettings(const std::string& live) {
    std::string settings = live;
    if (replay()) {
        const Event* event = peekEvent();
        const bool held = event != nullptr && event->kind == Kind::settings;
        settings = held ? event->text : std::string();
        if (held) {
            takeEvent();
        }
    }
    if (Encoder* e = encoder()) {
        e->settings(settings);
    }
    return settings;
}

bool startJournalRecording(const std::string& path, std::string& problem) {
    reportWritesPastTheSizeLimit();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        problem = "cannot make the journal " + path + ": " + reasonOf(errno);
        return false;
    }
    auto recording = std::make_unique<Recording>();
    recording->path = path;
    recording->file = file;
    std::string& header = recording->encoder.bytes();
    recording->encoder.header();
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
        std::fflush(file) != 0) {
        problem = "cannot write the journal " + path + ": " + reasonOf(errno);
        discardUnstarted(file, path);
        return false;
    }
    recording->wholeBytes = static_cast<off_t>(header.size());
    header.clear();
    session().recording = std::move(recording);
    return true;
}

bool startJournalReplay(const std::string& path, bool thenLive, std::string& problem) {
    auto r = std::make_unique<Replay>();
    r->path = path;
    std::string why;
    if (isRegularFile(path, why)) {
        r->in.open(path, std::ios::binary);
        if (!r->in) {
            why = reasonOf(errno);
        }
    }
    if (!why.empty()) {
        problem = "cannot replay " + path + ": " + why;
        return false;
    }
    const Scan found = scan(r->in);
    if (!found.valid) {
        problem = "cannot replay " + path + ": " + found.problem;
        return false;
    }
    // A run stopped before its first pass of the message loop left nothing to replay.
    if (found.passes == 0) {
        problem = "cannot replay " + path + ": it holds no frame";
        return false;
    }
    r->in.clear();
    r->in.seekg(0);
    r->decoder = std::make_unique<Decoder>(r->in);
    std::string ignored;
    r->decoder->readHeader(ignored);
    r->usableEnd = found.usableEnd;
    r->thenLive = thenLive;
    session().replay = std::move(r);
    session().replayState = ReplayState::replaying;
    return true;
}

ReplayState journalReplayState() {
    return session().replayState;
}

void finishJournalRecording() {
    Encoder* e = encoder();
    if (e == nullptr) {
        return;
    }
    e->end();
    flushRecording();
    // A failed flush has already closed the file and dropped the recording, so it must be looked
    // up again.
    if (session().recording) {
        std::fclose(session().recording->file);
        session().recording.reset();
    }
}
