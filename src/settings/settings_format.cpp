// SPDX-License-Identifier: Zlib
#include "settings/settings_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <optional>
#include <sstream>

namespace {

constexpr std::string_view BLANKS = " \t";
// A value quoted back in a problem is cut to this, so a damaged file cannot flood the terminal.
constexpr std::size_t QUOTED_LIMIT = 40;

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

// The text as it can be shown on a terminal: control characters and bytes above ASCII as
// \xNN, cut to about QUOTED_LIMIT characters shown.
std::string quoted(std::string_view text) {
    std::string shown;
    std::size_t used = 0;
    for (; used < text.size() && shown.size() < QUOTED_LIMIT; ++used) {
        const auto c = static_cast<unsigned char>(text[used]);
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    return "'" + shown + (used < text.size() ? "...'" : "'");
}

// Numbers are read and written with a point whatever the locale, by streams in the classic
// one (the web build's library has no floating-point from_chars or to_chars).
std::optional<float> numberIn(std::string_view text, float low, bool lowIncluded, float high) {
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    float value = 0.0f;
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
    const char* values;
    bool (*read)(Settings& settings, std::string_view value);
    std::string (*write)(const Settings& settings);
};

// The shortest text that reads back as the same value: 0.3 rather than 0.300000012.
std::string numberText(float value) {
    constexpr int ROUND_TRIP_DIGITS = 9;
    std::string text;
    for (int digits = 1; digits <= ROUND_TRIP_DIGITS; ++digits) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << std::setprecision(digits) << value;
        text = out.str();
        if (numberIn(text, -INFINITY, true, INFINITY) == value) {
            break;
        }
    }
    return text;
}

std::string booleanText(bool value) {
    return value ? "true" : "false";
}

template <float Settings::*field>
bool readNumber(Settings& settings, std::string_view value, float low, bool lowIncluded) {
    const std::optional<float> number = numberIn(value, low, lowIncluded, 1.0f);
    if (number) {
        settings.*field = *number;
    }
    return number.has_value();
}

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

const Entry* findEntry(std::string_view name, std::size_t& index) {
    for (index = 0; index < ENTRY_COUNT; ++index) {
        if (name == ENTRIES[index].name) {
            return &ENTRIES[index];
        }
    }
    return nullptr;
}

class Parser {
  public:
    ParsedSettings result;

    void line(std::string_view text, int number) {
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        text = trimmed(text);
        if (text.empty() || text.front() == '#' || text.front() == ';') {
            return;
        }
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) {
            problem(number, "not a 'name = value' line; ignored");
            return;
        }
        const std::string_view name = trimmed(text.substr(0, equals));
        const std::string_view value = trimmed(text.substr(equals + 1));
        std::size_t index = 0;
        const Entry* entry = findEntry(name, index);
        if (entry == nullptr) {
            problem(number, "unknown setting " + quoted(name) + "; ignored");
        } else if (firstLine_[index] != 0) {
            problem(number, std::string(entry->name) + " is set again (first on line " +
                                std::to_string(firstLine_[index]) + "); this line is ignored");
        } else if (!entry->read(result.settings, value)) {
            firstLine_[index] = number;
            problem(number, std::string(entry->name) + " takes " + entry->values + ", not " +
                                quoted(value) + "; it keeps its default");
        } else {
            firstLine_[index] = number;
        }
    }

  private:
    void problem(int number, std::string reason) {
        result.problems.push_back({number, std::move(reason)});
    }

    int firstLine_[ENTRY_COUNT] = {};
};

}  // namespace

ParsedSettings parseSettings(std::string_view text) {
    Parser parser;
    int number = 1;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        parser.line(text.substr(0, end), number++);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return parser.result;
}

std::string formatSettings(const Settings& settings) {
    std::string text =
        "# Vantorel's remembered settings, written by the program whenever one changes.\n";
    for (const Entry& entry : ENTRIES) {
        text += std::string(entry.name) + " = " + entry.write(settings) + "\n";
    }
    return text;
}
