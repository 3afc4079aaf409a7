// SPDX-License-Identifier: Zlib
#pragma once

// The journal's file format: a header, then one record per read the program made from the
// outside, in the order made, with a pass mark after each pass of the message loop. Records
// are small: integers as variable-length bytes, the counter as its change since the previous
// reading, the keyboard as the bytes that changed since the previous snapshot. The layout is
// described in docs/journal-format.md; this file is the one place that reads and writes it.

#include <array>
#include <cstdint>
#include <istream>
#include <string>

#include "platform/directinput.h"
#include "platform/types.h"
#include "platform/xinput.h"

namespace journal {

inline constexpr char MAGIC[8] = {'V', 'N', 'T', 'R', 'L', 'J', 'N', 'L'};
inline constexpr std::uint16_t VERSION = 1;
// Bytes before the first record: the magic, the version and the layout.
inline constexpr std::size_t HEADER_SIZE = 14;

// Names the records this build writes and how each is laid out. Two builds that agree on the
// version but not on this value cannot read each other's journals, but for the journals of the
// layouts this one extends by record kinds alone: those read as journals in which the added
// kinds never occur.
std::uint32_t layoutId();
bool readsLayout(std::uint32_t layout);

enum class Kind : std::uint8_t {
    passEnd = 1,     // the message queue was empty: one pass of the loop ends here
    frequency = 2,   // the counter's frequency
    counter = 3,     // the counter's value
    foreground = 4,  // whether the program's window was the foreground window
    acquire = 5,     // the result of acquiring an input device
    keys = 6,        // a keyboard snapshot that was read
    mouse = 7,       // a mouse state that was read
    readFailed = 8,  // a device read that failed, with its result
    message = 9,     // a message the loop took from the queue
    end = 10,        // the recording was closed; nothing follows
    settings = 11,   // the settings the run started from, as the text of their file
    gamepad = 12,    // a game controller's state that was read; a slot read empty has none
};

// The longest settings text a journal holds.
inline constexpr std::size_t SETTINGS_TEXT_LIMIT = 4096;

enum class Device : std::uint8_t { keyboard = 0, mouse = 1 };

using KeySnapshot = std::array<BYTE, 256>;

// One decoded record. Which fields hold a value depends on the kind.
struct Event {
    Kind kind = Kind::end;
    Device device = Device::keyboard;  // acquire, readFailed
    std::int64_t value = 0;            // frequency, counter, foreground (0 or 1)
    HRESULT result = 0;                // acquire, readFailed
    DIMOUSESTATE mouse = {};           // mouse
    // message: addressed to the program's window (else to the thread), and its fields.
    bool toWindow = false;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::string text;  // settings
    // gamepad: the slot read and what it held.
    DWORD userIndex = 0;
    XINPUT_STATE gamepad = {};
};

// Appends records to a byte string; the owner writes the bytes out and clears them.
class Encoder {
  public:
    std::string& bytes() { return bytes_; }

    void header();
    void passEnd();
    void frequency(std::int64_t value);
    void counter(std::int64_t value);
    void foreground(bool isProgramWindow);
    void acquire(Device device, HRESULT result);
    void keys(const KeySnapshot& snapshot);
    void mouse(const DIMOUSESTATE& state);
    void readFailed(Device device, HRESULT result);
    void message(bool toWindow, UINT message, WPARAM wParam, LPARAM lParam);
    void end();
    // At most SETTINGS_TEXT_LIMIT bytes; a longer text is cut there.
    void settings(const std::string& text);
    void gamepad(DWORD userIndex, const XINPUT_STATE& state);

  private:
    void kind(Kind kind);
    void unsignedNumber(std::uint64_t value);
    void signedNumber(std::int64_t value);

    std::string bytes_;
    std::uint64_t counter_ = 0;
    KeySnapshot keys_ = {};
    std::array<BYTE, 4> buttons_ = {};
};

// Reads records one at a time from a stream, with the state that deltas need. A problem is
// one line for the user, naming the byte where it was found.
class Decoder {
  public:
    explicit Decoder(std::istream& in) : in_(in) {}

    bool readHeader(std::string& problem);
    // False at the end of the stream (problem empty) or at a malformed record.
    bool next(Event& event, std::string& problem);
    // The keyboard as the last keys record left it.
    const KeySnapshot& keys() const { return keys_; }
    // Bytes read so far, from the start of the file.
    std::uint64_t offset() const { return offset_; }

  private:
    bool byte(BYTE& value);
    bool unsignedNumber(std::uint64_t& value, std::string& problem);
    bool signedNumber(std::int64_t& value, std::string& problem);
    bool deviceByte(Device& device, std::string& problem);
    bool result(HRESULT& result, std::string& problem);
    bool keysRecord(std::string& problem);
    bool mouseRecord(Event& event, std::string& problem);
    bool messageRecord(Event& event, std::string& problem);
    bool settingsRecord(Event& event, std::string& problem);
    bool gamepadRecord(Event& event, std::string& problem);
    bool truncated(std::string& problem) const;
    bool malformed(std::string& problem, const std::string& what, std::uint64_t at);

    std::istream& in_;
    std::uint64_t offset_ = 0;
    std::uint64_t recordStart_ = 0;
    std::uint64_t counter_ = 0;
    KeySnapshot keys_ = {};
    std::array<BYTE, 4> buttons_ = {};
};

// What a whole journal holds, found by reading it through once before any of it is used.
struct Scan {
    bool valid = false;
    std::string problem;
    // Passes of the message loop recorded, and the offset just after the last pass mark or
    // the end record: a replay stops there.
    std::uint64_t passes = 0;
    std::uint64_t usableEnd = 0;
    // The recording was closed (its end record is there); otherwise the program was stopped
    // while recording and the journal ends at its last complete pass.
    bool closed = false;
};

Scan scan(std::istream& in);

}  // namespace journal
