// SPDX-License-Identifier: Zlib
#include "settings/settings_format.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <optional>
#include <sstream>
#include <vector>

namespace {

// Turns the text of the settings file into a Settings value and back, both ways driven by the
// table ENTRIES. parseSettings cuts the text into numbered lines and hands them to a Parser, which
// looks up the name in the table and lets that row's read function check the value and store it.
// formatSettings walks the same table and calls the write functions. Lines that cannot be used are
// collected as problems while parsing goes on, so a new setting needs a field in Settings and a
// row here.
constexpr std::string_view BLANKS = " \t";
// A value quoted back in a problem is cut to this, so a damaged file cannot flood the terminal.
constexpr std::size_t QUOTED_LIMIT = 40;

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(BLANKS);
    // Without this, substr would be given npos as its start and throw.
    if (first == std::string_view::npos) {
        return {};
    }
    // For "  a b " first is 2 and the last non-blank is at 4, so 4 - 2 + 1 = 3 characters stay,
    // the inner blank among them.
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

// The text as it can be shown on a terminal: control characters and bytes above ASCII as
// \xNN, cut to about QUOTED_LIMIT characters shown.
std::string quoted(std::string_view text) {
    std::string shown;
    std::size_t used = 0;
    // The length is tested before a character is added, so an escape begun at 39 characters still
    // goes in whole and gives 43.
    for (; used < text.size() && shown.size() < QUOTED_LIMIT; ++used) {
        // Unsigned, so that a byte above 0x7F does not turn negative and print as more than two
        // hex digits.
        const auto c = static_cast<unsigned char>(text[used]);
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    // The dots show that some of the text was left out.
    return "'" + shown + (used < text.size() ? "...'" : "'");
}

// Numbers are read and written with a point whatever the locale, by streams in the classic
// one (the web build's library has no floating-point from_chars or to_chars).
std::optional<float> numberIn(std::string_view text, float low, bool lowIncluded, float high) {
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    float value = 0.0f;
    // The whole text has to be the number: in "0.5 1" reading stops at the blank, peek finds it,
    // and the value is refused.
    if (text.empty() || !(in >> value) || in.peek() != std::char_traits<char>::eof() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    const bool aboveLow = lowIncluded ? value >= low : value > low;
    if (!aboveLow || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> wholeNumberIn(std::string_view text, int low, int high) {
    int value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || stop != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// "half-screen", the program's own size, or WIDTHxHEIGHT.
constexpr std::string_view HALF_SCREEN = "half-screen";

bool readWindowSize(Settings& settings, std::string_view value) {
    if (value == HALF_SCREEN) {
        settings.windowWidth = settings.windowHeight = 0;
        return true;
    }
    const std::size_t x = value.find('x');
    if (x == std::string_view::npos) {
        return false;
    }
    const std::optional<int> width =
        wholeNumberIn(value.substr(0, x), 1, Settings::MOST_WINDOW_SIDE);
    const std::optional<int> height =
        wholeNumberIn(value.substr(x + 1), 1, Settings::MOST_WINDOW_SIDE);
    if (!width || !height) {
        return false;
    }
    settings.windowWidth = *width;
    settings.windowHeight = *height;
    return true;
}

std::string windowSizeText(const Settings& settings) {
    if (settings.windowWidth == 0 || settings.windowHeight == 0) {
        return std::string(HALF_SCREEN);
    }
    return std::to_string(settings.windowWidth) + "x" + std::to_string(settings.windowHeight);
}

std::optional<bool> booleanIn(std::string_view text) {
    if (text == "true") {
        return true;
    }
    if (text == "false") {
        return false;
    }
    return std::nullopt;
}

// One setting: its name in the file, what its values are, and how a value is read and written.
struct Entry {
    const char* name;
    // Put after "takes" in the parser's message, as in "full_screen takes true or false, not
    // 'yes'", so it has to read well there.
    const char* values;
    // Returns false and leaves settings as they were when the value is refused.
    bool (*read)(Settings& settings, std::string_view value);
    std::string (*write)(const Settings& settings);
};

// A number as a user would type it: to the six significant digits a float holds for certain,
// without trailing zeros (0.3 rather than 0.300000012), so a number typed with at most six
// digits reads back and is written as typed. A value the keys reached carries the rounding of
// each step, which those digits drop: three steps of 0.01 from 0.3 are written 0.33, not
// 0.32999998, the float one bit from 0.33's.
std::string numberText(float value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::setprecision(FLT_DIG) << value;
    return out.str();
}

std::string booleanText(bool value) {
    return value ? "true" : "false";
}

// The field is a template argument, so the table's lambdas need no captures and convert to the
// plain function pointers of Entry. The upper bound is 1 for each number setting.
template <float Settings::*field>
bool readNumber(Settings& settings, std::string_view value, float low, bool lowIncluded) {
    const std::optional<float> number = numberIn(value, low, lowIncluded, 1.0f);
    if (number) {
        settings.*field = *number;
    }
    return number.has_value();
}

// Has the very signature of Entry::read, so an instance goes into the table without a lambda.
template <bool Settings::*field>
bool readBoolean(Settings& settings, std::string_view value) {
    const std::optional<bool> flag = booleanIn(value);
    if (flag) {
        settings.*field = *flag;
    }
    return flag.has_value();
}

const Entry ENTRIES[] = {
    {"rotation_speed", "a number above 0 and at most 1",
     [](Settings& s, std::string_view v) {
         return readNumber<&Settings::rotationSpeed>(s, v, 0.0f, false);
     },
     [](const Settings& s) { return numberText(s.rotationSpeed); }},
    {"mouse_sensitivity", "a number from 0 to 1",
     [](Settings& s, std::string_view v) {
         return readNumber<&Settings::mouseSensitivity>(s, v, 0.0f, true);
     },
     [](const Settings& s) { return numberText(s.mouseSensitivity); }},
    {"mouse_smoothing", "true or false", readBoolean<&Settings::mouseSmoothing>,
     [](const Settings& s) { return booleanText(s.mouseSmoothing); }},
    {"invert_mouse", "true or false", readBoolean<&Settings::invertMouse>,
     [](const Settings& s) { return booleanText(s.invertMouse); }},
    {"full_screen", "true or false", readBoolean<&Settings::fullScreen>,
     [](const Settings& s) { return booleanText(s.fullScreen); }},
    {"window_size", "half-screen or WIDTHxHEIGHT, each from 1 to 16384", readWindowSize,
     windowSizeText},
    {"vertical_sync", "true or false", readBoolean<&Settings::verticalSync>,
     [](const Settings& s) { return booleanText(s.verticalSync); }},
    {"max_fps", "a whole number from 0 (no limit) to 1000",
     [](Settings& s, std::string_view v) {
         const std::optional<int> rate = wholeNumberIn(v, 0, Settings::MOST_FRAMES_PER_SECOND);
         s.maxFramesPerSecond = rate.value_or(s.maxFramesPerSecond);
         return rate.has_value();
     },
     [](const Settings& s) { return std::to_string(s.maxFramesPerSecond); }},
};
constexpr std::size_t ENTRY_COUNT = std::size(ENTRIES);

// After a failed search index is ENTRY_COUNT, past the end, so callers must test the pointer
// before using it.
const Entry* findEntry(std::string_view name, std::size_t& index) {
    for (index = 0; index < ENTRY_COUNT; ++index) {
        if (name == ENTRIES[index].name) {
            return &ENTRIES[index];
        }
    }
    return nullptr;
}

// One line of the file, without its line end: a setting's line, or one that sets nothing.
struct Line {
    bool hasEquals = false;
    std::string_view name;
    std::string_view value;
    // Where the value is in the line, so that it alone can be replaced.
    std::size_t valueAt = 0;
};

bool ignored(std::string_view text) {
    text = trimmed(text);
    return text.empty() || text.front() == '#' || text.front() == ';';
}

Line split(std::string_view text) {
    Line line;
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return line;
    }
    line.hasEquals = true;
    line.name = trimmed(text.substr(0, equals));
    line.value = trimmed(text.substr(equals + 1));
    const std::size_t valueStart = text.find_first_not_of(BLANKS, equals + 1);
    line.valueAt = line.value.empty() ? equals + 1 : valueStart;
    return line;
}

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Calls visit(line, offset, number) for each line of the text, the line without its '\n' and
// the offset of its first byte in the text. A UTF-8 byte order mark before the first line is
// no part of it.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
    std::size_t at = text.starts_with(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK.size() : 0;
    for (int number = 1; at < text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        visit(text.substr(at, end - at), at, number);
        at = end + 1;
    }
}

class Parser {
  public:
    ParsedSettings result;

    void line(std::string_view text, int number) {
        if (ignored(text)) {
            return;
        }
        const Line line = split(text);
        if (!line.hasEquals) {
            problem(number, "not a 'name = value' line; ignored");
            return;
        }
        std::size_t index = 0;
        const Entry* entry = findEntry(line.name, index);
        if (entry == nullptr) {
            problem(number, "unknown setting " + quoted(line.name) + "; ignored");
        } else if (firstLine_[index] != 0) {
            problem(number, std::string(entry->name) + " is set again (first on line " +
                                std::to_string(firstLine_[index]) + "); this line is ignored");
        } else if (!entry->read(result.settings, line.value)) {
            firstLine_[index] = number;
            problem(number, std::string(entry->name) + " takes " + entry->values + ", not " +
                                quoted(line.value) + "; it keeps its default");
        } else {
            firstLine_[index] = number;
        }
    }

  private:
    void problem(int number, std::string reason) {
        result.problems.push_back({number, std::move(reason)});
    }

    // The line that first named each setting, by its index in ENTRIES; 0 while none has.
    int firstLine_[ENTRY_COUNT] = {};
};

// Where the value of each setting's first line is in a text, the line that reading it uses.
struct ValuePlace {
    bool found = false;
    std::size_t at = 0;
    std::size_t size = 0;
};

}  // namespace

ParsedSettings parseSettings(std::string_view text) {
    Parser parser;
    forEachLine(text,
                [&](std::string_view line, std::size_t, int number) { parser.line(line, number); });
    return parser.result;
}

std::string formatSettings(const Settings& settings) {
    // Starts with '#', so parseSettings skips it when the file is read back.
    std::string text =
        "# Vantorel's remembered settings, written by the program whenever one changes.\n";
    for (const Entry& entry : ENTRIES) {
        text += std::string(entry.name) + " = " + entry.write(settings) + "\n";
    }
    return text;
}

std::string updatedSettingsText(std::string_view text, const Settings& before,
                                const Settings& after) {
    ValuePlace places[ENTRY_COUNT];
    forEachLine(text, [&](std::string_view line, std::size_t offset, int) {
        const Line parts = ignored(line) ? Line() : split(line);
        std::size_t index = 0;
        if (parts.hasEquals && findEntry(parts.name, index) != nullptr && !places[index].found) {
            places[index] = {true, offset + parts.valueAt, parts.value.size()};
        }
    });
    const auto changed = [&](const Entry& entry) {
        return entry.write(after) != entry.write(before);
    };
    std::string updated(text);
    // From the end of the text back, so that each replacement leaves the places before it.
    std::vector<std::size_t> replaced;
    for (std::size_t index = 0; index < ENTRY_COUNT; ++index) {
        if (places[index].found && changed(ENTRIES[index])) {
            replaced.push_back(index);
        }
    }
    std::sort(replaced.begin(), replaced.end(),
              [&](std::size_t a, std::size_t b) { return places[a].at > places[b].at; });
    for (const std::size_t index : replaced) {
        const ValuePlace& place = places[index];
        const bool rightAfterEquals = place.size == 0 && updated[place.at - 1] == '=';
        updated.replace(place.at, place.size,
                        (rightAfterEquals ? " " : "") + ENTRIES[index].write(after));
    }
    const char* lineEnd = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::string added;
    for (std::size_t index = 0; index < ENTRY_COUNT; ++index) {
        if (!places[index].found && changed(ENTRIES[index])) {
            added +=
                std::string(ENTRIES[index].name) + " = " + ENTRIES[index].write(after) + lineEnd;
        }
    }
    // A last line without its end gets one; one ending in "\r" has half of it already.
    if (!added.empty() && !updated.empty() && updated.back() != '\n') {
        updated += updated.back() == '\r' ? "\n" : lineEnd;
    }
    return updated + added;
}
