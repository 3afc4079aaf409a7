// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/journal/journal_format.h"
#include "platform/window.h"

using namespace journal;

namespace {

// Checks the journal's byte format from both sides: an Encoder writes records into memory, and the
// bytes go either through a Decoder record by record or through scan, which judges the journal as
// a whole. Bytes meant for decoding start with header(), because readHeader() runs before the
// first next(). The Decoder carries keyboard state from one record to the next, so records are
// read in order. The sample journal serves twice: intact in the scan test, and cut, altered or
// extended in the refusal cases, which depend on where its last records lie.
std::vector<Event> decodeAll(const std::string& bytes, std::string& problem) {
    std::istringstream in(bytes);
    Decoder decoder(in);
    std::vector<Event> events;
    if (!decoder.readHeader(problem)) {
        return events;
    }
    Event event;
    while (decoder.next(event, problem)) {
        events.push_back(event);
    }
    return events;
}

Scan scanBytes(const std::string& bytes) {
    std::istringstream in(bytes);
    return scan(in);
}

// A short closed journal with one record of each kind but the end, in passes.
std::string sampleJournal() {
    Encoder e;
    e.header();
    e.message(true, 0x0006, 1, 0);
    e.passEnd();
    e.frequency(1'000'000'000);
    e.counter(5'000'000'000'000);
    e.counter(4'999'999'000'000);  // a counter that went back still replays as read
    e.foreground(true);
    e.acquire(Device::mouse, makeResult(0x80070005u));
    e.readFailed(Device::keyboard, DIERR_INPUTLOST);
    // This last record is a single byte. Cutting one byte leaves the second pass open, and cutting
    // three reaches into the failed read before it. The refusal cases count on both, so another
    // last record here would change what they test.
    e.passEnd();
    return e.bytes();
}

}  // namespace

TEST(JournalFormat, RecordsComeBackAsWritten) {
    Encoder e;
    e.header();
    KeySnapshot keys = {};
    keys[DIK_W] = 0x80;
    // 0xFF is the highest index a one-byte key code can have, and 0x81 sets a bit besides the 0x80
    // that marks a key as down.
    keys[0xFF] = 0x81;
    e.keys(keys);
    keys[DIK_W] = 0;
    e.keys(keys);
    e.mouse({-300, 7, 240, {0x80, 0, 0, 0}});
    e.mouse({0, 0, 0, {0x80, 0, 0, 0}});
    e.mouse({INT32_MIN, INT32_MAX, 0, {0, 0, 0x80, 0}});
    e.counter(INT64_MAX);
    e.counter(INT64_MIN);
    e.message(false, WM_QUIT, ~WPARAM{0}, INTPTR_MIN);
    e.frequency(1024);
    // The explicit length of 22 keeps the zero byte at the end; built from the literal alone, the
    // string would stop before it at 21 characters.
    e.settings(std::string("rotation_speed = 0.5\n\0", 22));
    e.gamepad(3, {0xFFFFFFFF, {0xF3FF, 255, 0, -32768, 32767, 0, -1}});
    e.end();

    std::string problem;
    const std::vector<Event> events = decodeAll(e.bytes(), problem);
    EXPECT_EQ(problem, "");
    // Two key records, three mouse, two counters, then message, frequency, settings, gamepad and
    // end make 12; the header is no event. It must be an assertion, as the lines below index up to
    // events[11].
    ASSERT_EQ(events.size(), 12u);
    EXPECT_EQ(events[0].kind, Kind::keys);
    // Motion belongs to its own record: the -300 of the mouse record before does not linger.
    EXPECT_EQ(events[3].mouse.lX, 0);
    EXPECT_EQ(events[3].mouse.rgbButtons[0], 0x80);  // buttons carry over unchanged
    EXPECT_EQ(events[4].mouse.lX, INT32_MIN);
    EXPECT_EQ(events[4].mouse.lY, INT32_MAX);
    EXPECT_EQ(events[4].mouse.rgbButtons[0], 0);
    EXPECT_EQ(events[4].mouse.rgbButtons[2], 0x80);
    EXPECT_EQ(events[2].mouse.lX, -300);
    EXPECT_EQ(events[2].mouse.lZ, 240);
    EXPECT_EQ(events[5].value, INT64_MAX);
    EXPECT_EQ(events[6].value, INT64_MIN);
    EXPECT_FALSE(events[7].toWindow);
    EXPECT_EQ(events[7].message, WM_QUIT);
    EXPECT_EQ(events[7].wParam, ~WPARAM{0});
    EXPECT_EQ(events[7].lParam, INTPTR_MIN);
    EXPECT_EQ(events[8].value, 1024);
    EXPECT_EQ(events[9].kind, Kind::settings);
    EXPECT_EQ(events[9].text, std::string("rotation_speed = 0.5\n\0", 22));
    EXPECT_EQ(events[10].userIndex, 3u);
    const XINPUT_STATE& pad = events[10].gamepad;
    EXPECT_EQ(pad.dwPacketNumber, 0xFFFFFFFFu);
    EXPECT_EQ(pad.Gamepad.wButtons, 0xF3FF);
    EXPECT_EQ(pad.Gamepad.bLeftTrigger, 255);
    EXPECT_EQ(pad.Gamepad.sThumbLX, -32768);
    EXPECT_EQ(pad.Gamepad.sThumbLY, 32767);
    EXPECT_EQ(pad.Gamepad.sThumbRY, -1);
    EXPECT_EQ(events[11].kind, Kind::end);
}

// The layouts before the start settings and the game controller had no other change: their
// journals (those committed with the tests among them) read on, and the added records are
// simply absent there.
TEST(JournalFormat, JournalsOfTheEarlierLayoutsAreRead) {
    constexpr std::uint32_t LAYOUT_WITHOUT_SETTINGS = 0x9e8a561bu;
    constexpr std::uint32_t LAYOUT_WITHOUT_GAMEPAD = 0x4e2e3e3fu;
    for (const std::uint32_t layout : {LAYOUT_WITHOUT_SETTINGS, LAYOUT_WITHOUT_GAMEPAD}) {
        EXPECT_TRUE(readsLayout(layout));
        EXPECT_NE(layoutId(), layout);
        // One flipped bit gives an identifier on neither list, so a layout is accepted by exact
        // match only.
        EXPECT_FALSE(readsLayout(layout ^ 1));
    }
    EXPECT_TRUE(readsLayout(layoutId()));

    // A longer text is cut at the limit, which is what the reader takes.
    Encoder e;
    e.settings(std::string(SETTINGS_TEXT_LIMIT + 10, 'x'));
    // One byte for the kind and two for the length, which carries 7 bits a byte and so reaches
    // 16383 in two. No header was written, so nothing else counts.
    EXPECT_EQ(e.bytes().size(), 1 + 2 + SETTINGS_TEXT_LIMIT);
}

TEST(JournalFormat, KeyboardSnapshotsAreRebuiltFromTheirChanges) {
    Encoder e;
    e.header();
    KeySnapshot keys = {};
    keys[DIK_W] = 0x80;
    e.keys(keys);
    keys[DIK_SPACE] = 0x80;
    e.keys(keys);
    const std::size_t afterTwo = e.bytes().size();
    e.keys(keys);  // unchanged: the kind and a zero count
    EXPECT_EQ(e.bytes().size() - afterTwo, 2u);

    // The decoder is driven by hand here because keys() shows the keyboard as of the latest
    // record; it has to be looked at between two calls of next().
    std::istringstream in(e.bytes());
    Decoder decoder(in);
    std::string problem;
    ASSERT_TRUE(decoder.readHeader(problem));
    Event event;
    ASSERT_TRUE(decoder.next(event, problem));
    EXPECT_EQ(decoder.keys()[DIK_W], 0x80);
    EXPECT_EQ(decoder.keys()[DIK_SPACE], 0);
    ASSERT_TRUE(decoder.next(event, problem));
    ASSERT_TRUE(decoder.next(event, problem));
    // The third record holds no change, so the snapshot must still have both keys down from the
    // two records before.
    EXPECT_EQ(decoder.keys(), keys);
}

TEST(JournalFormat, AClosedJournalAndOneStoppedAtAPassAreWhole) {
    std::string closed = sampleJournal();
    // The sample has no end record, but it stops right after a pass, so it is valid without being
    // closed and usable to its last byte.
    Scan stopped = scanBytes(closed);
    EXPECT_TRUE(stopped.valid) << stopped.problem;
    EXPECT_FALSE(stopped.closed);
    EXPECT_EQ(stopped.passes, 2u);
    EXPECT_EQ(stopped.usableEnd, closed.size());

    closed.push_back(static_cast<char>(Kind::end));
    const Scan whole = scanBytes(closed);
    EXPECT_TRUE(whole.valid) << whole.problem;
    EXPECT_TRUE(whole.closed);
    // The end record is its kind byte alone and counts as usable: closed has grown by one byte
    // since the first scan.
    EXPECT_EQ(whole.usableEnd, closed.size());
}

TEST(JournalFormat, BadJournalsAreRefusedWithTheirProblem) {
    const std::string good = sampleJournal();
    // Works on a copy, so each case differs from the good journal in one byte. Offset 8 holds the
    // version and offset 12 is part of the layout identifier; flipping a bit there gives a
    // different value whatever the current identifier is.
    auto withByte = [&](std::size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // Appends raw bytes after the sample's last complete pass, so the fault lies in the added
    // record. The values are ints because those above 0x7F would not fit a signed char without a
    // cast.
    auto record = [&](std::initializer_list<int> bytes) {
        std::string journal = good;
        for (int b : bytes) {
            journal.push_back(static_cast<char>(b));
        }
        return journal;
    };
    // Numbers in the added records hold 7 bits a byte, lowest first, with 0x80 meaning that more
    // follows. So 0x81 0x02 is 1 + 2 * 128 = 257 keys, 0x81 0x20 is 1 + 32 * 128 = 4097 bytes, and
    // 0x80 0x80 0x04 is 4 * 16384 = 65536, one past 16 bits. Nine 0xFF bytes fill 63 bits, and the
    // 0x7F after them runs past 64.
    const struct {
        const char* what;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"empty", "", "it is not a Vantorel journal"},
        {"another file", "\x89PNG\r\n\x1a\n and the rest", "it is not a Vantorel journal"},
        {"header cut", good.substr(0, 11), "it is cut short inside its header"},
        {"version 2", withByte(8, 2),
         "it is a journal of format version 2; this build reads version 1"},
        {"another layout", withByte(12, static_cast<char>(good[12] ^ 0x40)),
         "it was written by a build with another journal layout"},
        {"record cut", good.substr(0, good.size() - 3), "it is cut short at byte"},
        {"pass cut", good.substr(0, good.size() - 1), "inside a pass of the message loop"},
        {"unknown kind", record({77, 1}), "a record of unknown kind 77"},
        {"number past 64 bits",
         record({3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
         "a number too large for 64 bits"},
        {"more keys than a keyboard", record({6, 0x81, 0x02}), "a keyboard change of 257 keys"},
        {"unknown mouse field", record({7, 0x10}), "an unknown mouse field"},
        {"mouse motion past 32 bits", record({7, 1, 0x80, 0x80, 0x80, 0x80, 0x10}),
         "a mouse motion wider than 32 bits"},
        {"unknown device", record({5, 2, 0}), "an unknown input device 2"},
        {"result past 32 bits", record({8, 0, 0x80, 0x80, 0x80, 0x80, 0x10}),
         "a result code wider than 32 bits"},
        {"unknown foreground", record({4, 2}), "an unknown foreground window"},
        {"unknown message address", record({9, 2, 0, 0, 0}), "an unknown message address"},
        {"data after the end", record({10, 1}), "it goes on after its end record"},
        {"settings past the limit", record({11, 0x81, 0x20}), "settings of 4097 bytes"},
        {"settings cut", record({11, 3, 'a', 'b'}), "it is cut short at byte"},
        {"controller slot 4", record({12, 4, 0, 0, 0, 0, 0, 0, 0, 0}), "a controller slot 4"},
        {"controller buttons past 16 bits", record({12, 0, 0, 0x80, 0x80, 0x04}),
         "a controller state out of its range"},
        {"stick past 16 bits", record({12, 0, 0, 0, 0, 0, 0x80, 0x80, 0x04}),
         "a controller stick out of its range"},
    };
    for (const auto& c : cases) {
        const Scan result = scanBytes(c.bytes);
        EXPECT_FALSE(result.valid) << c.what;
        // Searched for as a part, since a problem can also carry details such as the byte
        // position.
        EXPECT_NE(result.problem.find(c.problem), std::string::npos)
            << c.what << ": " << result.problem;
    }
}

// Ten minutes at 250 frames a second, walking and looking around all the time: the counter,
// both devices, and a key changing every few seconds.
TEST(JournalFormat, TenMinutesOfFramesTakeWellUnderTenMegabytes) {
    Encoder e;
    e.header();
    e.frequency(1'000'000'000);
    KeySnapshot keys = {};
    std::int64_t counter = 123'456'789'000;
    std::size_t size = e.bytes().size();
    for (int frame = 0; frame < 600 * 250; ++frame) {
        // At 1,000,000,000 counts a second, 4,000,000 is 4 ms, or 250 frames a second. The added
        // part varies the step by less than 1 ms, so the differences do not repeat from frame to
        // frame. The product peaks near 1.19 billion, within an int.
        counter += 4'000'000 + (frame * 7919) % 1'000'000;
        e.counter(counter);
        if (frame % 1000 == 0) {
            keys[DIK_W] ^= 0x80;
        }
        e.keys(keys);
        e.mouse({frame % 13 - 6, frame % 5 - 2, 0, {}});
        e.passEnd();
        size += e.bytes().size();
        // bytes() gives access to the encoder's own buffer. Without emptying it, each frame would
        // add everything written so far to size again.
        e.bytes().clear();
    }
    // Half of ten megabytes over 150,000 frames leaves about 33 bytes a frame for its four
    // records.
    EXPECT_LT(size, 10'000'000u / 2) << size << " bytes";
}
