// SPDX-License-Identifier: Zlib
#include "platform/journal/journal_format.h"

#include <algorithm>
#include <cstring>

namespace journal {

namespace {

// Written out so that a change to any record's layout changes the identifier. Each entry adds
// record kinds to the layout before it and changes none: the identifier of every layout up to
// the last is one this build reads.
constexpr const char* LAYOUTS[] = {
    ("passEnd;frequency:u;counter:zdelta;foreground:b;acquire:b,u32;"
     "keys:n,(b,b)*;mouse:mask,z32?,z32?,z32?,b4?;readFailed:b,u32;message:b,u32,u,z;end"),
    ";settings:n,b*",
    ";gamepad:b,u32,u16,b,b,z16,z16,z16,z16",
};

// Ten bytes carry 64 bits at 7 bits a byte.
constexpr int MAX_NUMBER_BYTES = 10;

// Maps signed values to unsigned ones so that small magnitudes of either sign stay small: 0, -1,
// 1, -2 become 0, 1, 2, 3. Without it -1 would have its top bits set and take ten bytes. The shift
// is done unsigned, where losing the top bit is well defined.
std::uint64_t zigzag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ (value < 0 ? ~std::uint64_t{0} : 0);
}

// The inverse of zigzag. The low bit is the sign: ~(value & 1) + 1 is zero for 0 and all ones for
// 1. For 3 this gives 1 with every bit flipped, which is -2.
std::int64_t unzigzag(std::uint64_t value) {
    return static_cast<std::int64_t>((value >> 1) ^ (~(value & 1) + 1));
}

bool fitsInt32(std::int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

// Bits of the mask byte that opens a mouse record and says which fields follow. They are part of
// the file format, so changing a value breaks existing journals.
enum MouseField : BYTE { MOUSE_X = 1, MOUSE_Y = 2, MOUSE_Z = 4, MOUSE_BUTTONS = 8 };

// An array can be compared and copied as a whole, which the member of DIMOUSESTATE cannot.
std::array<BYTE, 4> buttonsOf(const DIMOUSESTATE& state) {
    return {state.rgbButtons[0], state.rgbButtons[1], state.rgbButtons[2], state.rgbButtons[3]};
}

}  // namespace

// FNV-1a over the descriptions of the layout and the ones before it.
std::uint32_t layoutIdUpTo(std::size_t last) {
    // last must be an index into LAYOUTS. The terminating zeros are not hashed, so the result
    // equals the hash of the entries joined into one string; the multiplication wraps at 32 bits
    // as the hash requires.
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i <= last; ++i) {
        for (const char* c = LAYOUTS[i]; *c != '\0'; ++c) {
            hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
        }
    }
    return hash;
}

// The identifier this build writes covers every entry, so adding an entry changes it.
std::uint32_t layoutId() {
    return layoutIdUpTo(std::size(LAYOUTS) - 1);
}

// Accepts the hash of each leading run of entries: the first alone, the first two, or all three.
// An older journal simply lacks the later record kinds, so the same decoder can read it.
bool readsLayout(std::uint32_t layout) {
    for (std::size_t last = 0; last < std::size(LAYOUTS); ++last) {
        if (layoutIdUpTo(last) == layout) {
            return true;
        }
    }
    return false;
}

// --- Encoder ---

void Encoder::kind(Kind kind) {
    bytes_.push_back(static_cast<char>(kind));
}

// Seven bits a byte, lowest first, with the top bit set on each byte but the last. 300 becomes AC
// 02: its low seven bits are 2C, plus the 80 flag, and 300 >> 7 is 2. Zero takes one byte.
void Encoder::unsignedNumber(std::uint64_t value) {
    while (value >= 0x80) {
        bytes_.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    bytes_.push_back(static_cast<char>(value));
}

void Encoder::signedNumber(std::int64_t value) {
    unsignedNumber(zigzag(value));
}

// Magic, version and layout identifier, the last two with the low byte first whatever the
// machine's byte order. readHeader picks them out at fixed positions, so the order and widths must
// not change.
void Encoder::header() {
    bytes_.append(MAGIC, sizeof MAGIC);
    bytes_.push_back(static_cast<char>(VERSION & 0xFF));
    bytes_.push_back(static_cast<char>(VERSION >> 8));
    const std::uint32_t layout = layoutId();
    for (int shift = 0; shift < 32; shift += 8) {
        bytes_.push_back(static_cast<char>((layout >> shift) & 0xFF));
    }
}

void Encoder::passEnd() {
    kind(Kind::passEnd);
}

void Encoder::frequency(std::int64_t value) {
    kind(Kind::frequency);
    signedNumber(value);
}

void Encoder::counter(std::int64_t value) {
    kind(Kind::counter);
    // Stores the step from the previous reading, which is short where the full value is long: 1016
    // after 1000 is stored as 16, zigzagged to 32, in one byte. Unsigned subtraction wraps, and
    // the decoder's unsigned addition undoes it exactly, even for a counter that jumps back.
    const std::uint64_t now = static_cast<std::uint64_t>(value);
    signedNumber(static_cast<std::int64_t>(now - counter_));
    counter_ = now;
}

void Encoder::foreground(bool isProgramWindow) {
    kind(Kind::foreground);
    bytes_.push_back(isProgramWindow ? 1 : 0);
}

void Encoder::acquire(Device device, HRESULT result) {
    kind(Kind::acquire);
    bytes_.push_back(static_cast<char>(device));
    // Cast to 32 bits first: a failure code is negative, and widened directly to 64 bits it would
    // take ten bytes and be refused by Decoder::result. This way it takes five.
    unsignedNumber(static_cast<std::uint32_t>(result));
}

// Writes the keys that differ from the previous snapshot. The count has to stand before the pairs,
// so the table is compared twice. One pressed key costs four bytes: tag, count 1, code, state. An
// unchanged keyboard still writes a record with count 0, because the replay expects one per read.
void Encoder::keys(const KeySnapshot& snapshot) {
    kind(Kind::keys);
    int changed = 0;
    for (std::size_t code = 0; code < snapshot.size(); ++code) {
        changed += snapshot[code] != keys_[code] ? 1 : 0;
    }
    unsignedNumber(static_cast<std::uint64_t>(changed));
    for (std::size_t code = 0; code < snapshot.size(); ++code) {
        if (snapshot[code] != keys_[code]) {
            bytes_.push_back(static_cast<char>(code));
            bytes_.push_back(static_cast<char>(snapshot[code]));
        }
    }
    // The decoder's table now holds the same states, and the next record is computed against them.
    keys_ = snapshot;
}

void Encoder::mouse(const DIMOUSESTATE& state) {
    kind(Kind::mouse);
    // Motion is stored as it is and left out when zero, while buttons are compared with the last
    // ones written. A move of -3 in x alone takes three bytes: tag, mask 1, and 5, the zigzag of
    // -3.
    const std::array<BYTE, 4> buttons = buttonsOf(state);
    const BYTE fields = (state.lX != 0 ? MOUSE_X : 0) | (state.lY != 0 ? MOUSE_Y : 0) |
                        (state.lZ != 0 ? MOUSE_Z : 0) | (buttons != buttons_ ? MOUSE_BUTTONS : 0);
    bytes_.push_back(static_cast<char>(fields));
    // The order x, y, z is part of the format; mouseRecord reads the axes in the same order.
    for (const auto& [field, value] : {std::pair{MOUSE_X, state.lX}, std::pair{MOUSE_Y, state.lY},
                                       std::pair{MOUSE_Z, state.lZ}}) {
        if ((fields & field) != 0) {
            signedNumber(value);
        }
    }
    if ((fields & MOUSE_BUTTONS) != 0) {
        bytes_.append(reinterpret_cast<const char*>(buttons.data()), buttons.size());
        buttons_ = buttons;
    }
}

void Encoder::readFailed(Device device, HRESULT result) {
    kind(Kind::readFailed);
    bytes_.push_back(static_cast<char>(device));
    unsignedNumber(static_cast<std::uint32_t>(result));
}

void Encoder::message(bool toWindow, UINT message, WPARAM wParam, LPARAM lParam) {
    kind(Kind::message);
    bytes_.push_back(toWindow ? 1 : 0);
    unsignedNumber(message);
    // wParam is written unsigned and lParam zigzagged, so a small negative lParam stays short.
    // messageRecord must read them back the same way.
    unsignedNumber(wParam);
    signedNumber(lParam);
}

void Encoder::end() {
    kind(Kind::end);
}

// Holds the whole state and refers to no earlier record, unlike the keyboard's, so slots can be
// missing or come in any order without upsetting the next one.
void Encoder::gamepad(DWORD userIndex, const XINPUT_STATE& state) {
    kind(Kind::gamepad);
    const XINPUT_GAMEPAD& pad = state.Gamepad;
    bytes_.push_back(static_cast<char>(userIndex));
    unsignedNumber(state.dwPacketNumber);
    unsignedNumber(pad.wButtons);
    bytes_.push_back(static_cast<char>(pad.bLeftTrigger));
    bytes_.push_back(static_cast<char>(pad.bRightTrigger));
    for (const SHORT thumb : {pad.sThumbLX, pad.sThumbLY, pad.sThumbRX, pad.sThumbRY}) {
        signedNumber(thumb);
    }
}

void Encoder::settings(const std::string& text) {
    kind(Kind::settings);
    // The decoder refuses a longer text, so the size written and the bytes appended are both held
    // to the limit.
    const std::size_t size = std::min(text.size(), SETTINGS_TEXT_LIMIT);
    unsignedNumber(size);
    bytes_.append(text, 0, size);
}

// --- Decoder ---

bool Decoder::byte(BYTE& value) {
    // Reads from the stream buffer directly. offset_ counts the bytes delivered, so at the end of
    // the data it stays on the position just after the last byte, which the error texts and scan
    // use. value is left alone on failure.
    const auto got = in_.rdbuf()->sbumpc();
    if (got == std::char_traits<char>::eof()) {
        return false;
    }
    value = static_cast<BYTE>(got);
    ++offset_;
    return true;
}

// Like malformed, returns false so that a caller can set the problem and leave in one statement.
bool Decoder::truncated(std::string& problem) const {
    problem = "it is cut short at byte " + std::to_string(offset_) + ", inside a record";
    return false;
}

bool Decoder::malformed(std::string& problem, const std::string& what, std::uint64_t at) {
    problem = "it holds " + what + " at byte " + std::to_string(at);
    return false;
}

// The inverse of Encoder::unsignedNumber: AC 02 gives 2C, then 2 << 7, together 300. Returns false
// with problem set if the data ends early or the number needs more than 64 bits.
bool Decoder::unsignedNumber(std::uint64_t& value, std::string& problem) {
    const std::uint64_t start = offset_;
    value = 0;
    for (int i = 0; i < MAX_NUMBER_BYTES; ++i) {
        BYTE b = 0;
        if (!byte(b)) {
            return truncated(problem);
        }
        // Nine bytes have filled 63 bits, so the tenth can add one bit: a value above 1, or a
        // continuation flag, would not fit.
        if (i == MAX_NUMBER_BYTES - 1 && b > 1) {
            break;
        }
        value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
        if ((b & 0x80) == 0) {
            return true;
        }
    }
    return malformed(problem, "a number too large for 64 bits", start);
}

bool Decoder::signedNumber(std::int64_t& value, std::string& problem) {
    std::uint64_t raw = 0;
    if (!unsignedNumber(raw, problem)) {
        return false;
    }
    value = unzigzag(raw);
    return true;
}

bool Decoder::deviceByte(Device& device, std::string& problem) {
    BYTE b = 0;
    if (!byte(b)) {
        return truncated(problem);
    }
    // Device::mouse is the highest value accepted, so a device added after it needs this limit
    // raised. The byte has already been consumed, hence offset_ - 1 for its position.
    if (b > static_cast<BYTE>(Device::mouse)) {
        return malformed(problem, "an unknown input device " + std::to_string(b), offset_ - 1);
    }
    device = static_cast<Device>(b);
    return true;
}

bool Decoder::result(HRESULT& result, std::string& problem) {
    const std::uint64_t start = offset_;
    std::uint64_t raw = 0;
    if (!unsignedNumber(raw, problem)) {
        return false;
    }
    if (raw > UINT32_MAX) {
        return malformed(problem, "a result code wider than 32 bits", start);
    }
    // Goes through 32 unsigned bits, so the code gets back the sign it had before it was written.
    result = static_cast<HRESULT>(static_cast<std::uint32_t>(raw));
    return true;
}

// Applies the changes to the decoder's own table and puts nothing into an event; a reader takes
// the full state from keys(). Records must therefore be decoded in file order with none skipped.
bool Decoder::keysRecord(std::string& problem) {
    const std::uint64_t start = offset_;
    std::uint64_t changed = 0;
    if (!unsignedNumber(changed, problem)) {
        return false;
    }
    // More changes than there are keys cannot come from the encoder, so the count is refused
    // before the pairs are read.
    if (changed > keys_.size()) {
        return malformed(problem, "a keyboard change of " + std::to_string(changed) + " keys",
                         start);
    }
    for (std::uint64_t i = 0; i < changed; ++i) {
        BYTE code = 0;
        BYTE state = 0;
        if (!byte(code) || !byte(state)) {
            return truncated(problem);
        }
        keys_[code] = state;
    }
    return true;
}

bool Decoder::mouseRecord(Event& event, std::string& problem) {
    BYTE fields = 0;
    if (!byte(fields)) {
        return truncated(problem);
    }
    // An unknown bit would mean a field of unknown length, after which the rest of the file could
    // not be followed.
    if ((fields & ~(MOUSE_X | MOUSE_Y | MOUSE_Z | MOUSE_BUTTONS)) != 0) {
        return malformed(problem, "an unknown mouse field", offset_ - 1);
    }
    LONG* axes[3] = {&event.mouse.lX, &event.mouse.lY, &event.mouse.lZ};
    const BYTE flags[3] = {MOUSE_X, MOUSE_Y, MOUSE_Z};
    for (int i = 0; i < 3; ++i) {
        *axes[i] = 0;
        if ((fields & flags[i]) == 0) {
            continue;
        }
        const std::uint64_t start = offset_;
        std::int64_t value = 0;
        if (!signedNumber(value, problem)) {
            return false;
        }
        if (!fitsInt32(value)) {
            return malformed(problem, "a mouse motion wider than 32 bits", start);
        }
        *axes[i] = static_cast<LONG>(value);
    }
    // Without the flag buttons_ keeps the states of the last record that had them, and the copy
    // below hands those out, so a held button stays down.
    if ((fields & MOUSE_BUTTONS) != 0) {
        for (BYTE& button : buttons_) {
            if (!byte(button)) {
                return truncated(problem);
            }
        }
    }
    std::memcpy(event.mouse.rgbButtons, buttons_.data(), buttons_.size());
    return true;
}

bool Decoder::messageRecord(Event& event, std::string& problem) {
    BYTE toWindow = 0;
    if (!byte(toWindow)) {
        return truncated(problem);
    }
    if (toWindow > 1) {
        return malformed(problem, "an unknown message address", offset_ - 1);
    }
    event.toWindow = toWindow == 1;
    // Marks the first of the three numbers, the message number, which is the one the range check
    // below reports.
    const std::uint64_t start = offset_;
    std::uint64_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    if (!unsignedNumber(message, problem) || !unsignedNumber(wParam, problem) ||
        !signedNumber(lParam, problem)) {
        return false;
    }
    if (message > UINT32_MAX) {
        return malformed(problem, "a message number wider than 32 bits", start);
    }
    event.message = static_cast<UINT>(message);
    event.wParam = static_cast<WPARAM>(wParam);
    event.lParam = static_cast<LPARAM>(lParam);
    return true;
}

bool Decoder::settingsRecord(Event& event, std::string& problem) {
    const std::uint64_t start = offset_;
    std::uint64_t size = 0;
    if (!unsignedNumber(size, problem)) {
        return false;
    }
    // Checked before the resize, so a damaged size cannot ask for a huge allocation.
    if (size > SETTINGS_TEXT_LIMIT) {
        return malformed(problem, "settings of " + std::to_string(size) + " bytes", start);
    }
    event.text.resize(size);
    for (char& c : event.text) {
        BYTE b = 0;
        if (!byte(b)) {
            return truncated(problem);
        }
        c = static_cast<char>(b);
    }
    return true;
}

bool Decoder::gamepadRecord(Event& event, std::string& problem) {
    BYTE slot = 0;
    if (!byte(slot)) {
        return truncated(problem);
    }
    // Written as one byte but limited to the slots XInput has, matching the check in gamepadState.
    if (slot >= XUSER_MAX_COUNT) {
        return malformed(problem, "a controller slot " + std::to_string(slot), offset_ - 1);
    }
    event.userIndex = slot;
    XINPUT_GAMEPAD& pad = event.gamepad.Gamepad;
    std::uint64_t packet = 0;
    std::uint64_t buttons = 0;
    const std::uint64_t start = offset_;
    if (!unsignedNumber(packet, problem) || !unsignedNumber(buttons, problem)) {
        return false;
    }
    // Both were read as 64-bit numbers, so their ranges are checked before the casts, which would
    // silently cut them.
    if (packet > UINT32_MAX || buttons > UINT16_MAX) {
        return malformed(problem, "a controller state out of its range", start);
    }
    event.gamepad.dwPacketNumber = static_cast<DWORD>(packet);
    pad.wButtons = static_cast<WORD>(buttons);
    if (!byte(pad.bLeftTrigger) || !byte(pad.bRightTrigger)) {
        return truncated(problem);
    }
    // The same order as in Encoder::gamepad; nothing in the record names the sticks.
    for (SHORT* thumb : {&pad.sThumbLX, &pad.sThumbLY, &pad.sThumbRX, &pad.sThumbRY}) {
        const std::uint64_t at = offset_;
        std::int64_t value = 0;
        if (!signedNumber(value, problem)) {
            return false;
        }
        if (value < INT16_MIN || value > INT16_MAX) {
            return malformed(problem, "a controller stick out of its range", at);
        }
        *thumb = static_cast<SHORT>(value);
    }
    return true;
}

bool Decoder::readHeader(std::string& problem) {
    BYTE header[HEADER_SIZE] = {};
    std::size_t got = 0;
    while (got < HEADER_SIZE && byte(header[got])) {
        ++got;
    }
    // The magic is tested before the length, so a short file of another kind is called no journal,
    // while one that starts with the magic but ends early is called cut short.
    if (got < sizeof MAGIC || std::memcmp(header, MAGIC, sizeof MAGIC) != 0) {
        problem = "it is not a Vantorel journal";
        return false;
    }
    if (got < HEADER_SIZE) {
        problem = "it is cut short inside its header";
        return false;
    }
    const unsigned version = header[8] | (header[9] << 8);
    // The version is compared before the layout, so a journal of another version gets the message
    // that names both versions.
    if (version != VERSION) {
        problem = "it is a journal of format version " + std::to_string(version) +
                  "; this build reads version " + std::to_string(VERSION);
        return false;
    }
    const std::uint32_t layout = static_cast<std::uint32_t>(header[10]) |
                                 (static_cast<std::uint32_t>(header[11]) << 8) |
                                 (static_cast<std::uint32_t>(header[12]) << 16) |
                                 (static_cast<std::uint32_t>(header[13]) << 24);
    if (!readsLayout(layout)) {
        problem = "it was written by a build with another journal layout";
        return false;
    }
    return true;
}

// Decodes one record. False has two meanings: with problem empty the data ended between records,
// and with a text in it the data is damaged. The decoder carries the counter, keys and buttons
// from record to record, so after damage it cannot go on.
bool Decoder::next(Event& event, std::string& problem) {
    problem.clear();
    recordStart_ = offset_;
    BYTE tag = 0;
    if (!byte(tag)) {
        return false;
    }
    // Clears what the previous record left, so fields this kind does not use hold their defaults.
    event = Event();
    event.kind = static_cast<Kind>(tag);
    switch (event.kind) {
        case Kind::passEnd:
        case Kind::end:
            return true;
        case Kind::frequency:
            return signedNumber(event.value, problem);
        case Kind::counter: {
            std::int64_t delta = 0;
            if (!signedNumber(delta, problem)) {
                return false;
            }
            // Adds the step in unsigned arithmetic, which wraps as the encoder's subtraction did.
            // event.value is the full reading again.
            counter_ += static_cast<std::uint64_t>(delta);
            event.value = static_cast<std::int64_t>(counter_);
            return true;
        }
        case Kind::foreground: {
            BYTE b = 0;
            if (!byte(b)) {
                return truncated(problem);
            }
            if (b > 1) {
                return malformed(problem, "an unknown foreground window", offset_ - 1);
            }
            event.value = b;
            return true;
        }
        case Kind::acquire:
        case Kind::readFailed:
            return deviceByte(event.device, problem) && result(event.result, problem);
        case Kind::keys:
            event.device = Device::keyboard;
            return keysRecord(problem);
        case Kind::mouse:
            event.device = Device::mouse;
            return mouseRecord(event, problem);
        case Kind::message:
            return messageRecord(event, problem);
        case Kind::settings:
            return settingsRecord(event, problem);
        case Kind::gamepad:
            return gamepadRecord(event, problem);
    }
    // Each known kind returns inside the switch, so a tag that matches none ends up here. Its
    // length is unknown and the following records cannot be found.
    return malformed(problem, "a record of unknown kind " + std::to_string(tag), recordStart_);
}

// --- Scan ---

Scan scan(std::istream& in) {
    Scan result;
    Decoder decoder(in);
    if (!decoder.readHeader(result.problem)) {
        return result;
    }
    // A header with no records after it is valid as well: the offset then equals usableEnd at the
    // last check.
    result.usableEnd = decoder.offset();
    Event event;
    while (decoder.next(event, result.problem)) {
        if (event.kind == Kind::passEnd) {
            ++result.passes;
            result.usableEnd = decoder.offset();
        } else if (event.kind == Kind::end) {
            result.closed = true;
            result.usableEnd = decoder.offset();
            // sgetc looks at the next byte without consuming it; an end record must be the last
            // thing in the file.
            if (in.rdbuf()->sgetc() != std::char_traits<char>::eof()) {
                result.problem =
                    "it goes on after its end record, at byte " + std::to_string(decoder.offset());
                return result;
            }
            result.valid = true;
            return result;
        }
    }
    // An empty problem means the data ended between two records, which leaves the question whether
    // it also ended between two passes.
    if (!result.problem.empty()) {
        return result;
    }
    // Whole records after the last pass end make an unfinished pass. If that pass end finished at
    // byte 40 and a further record ends at 43, the offsets differ and the journal is refused.
    if (decoder.offset() != result.usableEnd) {
        result.problem = "it is cut short at byte " + std::to_string(decoder.offset()) +
                         ", inside a pass of the message loop";
        return result;
    }
    result.valid = true;
    return result;
}

}  // namespace journal
