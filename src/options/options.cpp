// SPDX-License-Identifier: Zlib
#include "options/options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

ProgramOptions programOptions;

namespace {

constexpr const char* PROGRAM_NAME = "vantorel";
constexpr int STATUS_SHOWN = 0;
constexpr int STATUS_REJECTED = 2;
constexpr const char* ASSET_SEARCH =
    "\nThe textures and the effect are looked for in the working folder, then in the\n"
    "installed data folder, under $XDG_DATA_HOME and under $XDG_DATA_DIRS; --data-dir, or\n"
    "else VANTOREL_DATA_DIR, names the one folder to read them from.\n"
    "\nThe keys, the settings file and the rest are described in 'man 6 vantorel'.\n";
// getopt_long's code for an option without a short form: above every character.
constexpr int LONG_ONLY_CODE = 256;

// Stores the option in the command line; returns what is wrong with its value, or nothing.
using ApplyOption = std::string (*)(CommandLine& line, const char* value);

struct OptionSpec {
    const char* name;
    char shortName;         // '\0': the long form only
    const char* valueName;  // null: the option takes no value
    const char* help;
    ApplyOption apply;
};

// Only a folder that exists: a mistyped one would otherwise show up later as a missing file.
std::string requireFolder(const char* option, const char* value) {
    if (*value == '\0') {
        return std::string("option '--") + option + "' needs a folder";
    }
    std::error_code error;
    if (!std::filesystem::is_directory(value, error)) {
        return std::string("option '--") + option + "': '" + value + "' is not a folder";
    }
    return {};
}

std::string requireFile(const char* option, const char* value) {
    return *value == '\0' ? std::string("option '--") + option + "' needs a file name"
                          : std::string();
}

// Frame counts beyond this would only make the timings' own storage the thing measured.
constexpr int MOST_FRAMES = 1'000'000;

// A whole decimal number from least to most, with nothing before or after it.
std::optional<int> wholeNumber(std::string_view text, int least, int most) {
    int number = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || stop != text.data() + text.size() || number < least ||
        number > most) {
        return std::nullopt;
    }
    return number;
}

// The refusal of a value that is not a whole number from least to most, quoting it.
std::string notAWholeNumber(std::string_view option, std::string_view value, int least, int most) {
    return "option '--" + std::string(option) + "' needs a whole number from " +
           std::to_string(least) + " to " + std::to_string(most) + ", not '" + std::string(value) +
           "'";
}

// A whole decimal number from least to MOST_FRAMES.
std::string readFrameCount(const char* option, const char* value, int least, int& count) {
    const std::optional<int> number = wholeNumber(value, least, MOST_FRAMES);
    if (!number) {
        return notAWholeNumber(option, value, least, MOST_FRAMES);
    }
    count = *number;
    return {};
}

// N:FILE, N a frame number from 1 in decimal digits.
std::string addScreenshot(ProgramOptions& options, const char* value) {
    const std::string text = value;
    const std::size_t colon = text.find(':');
    const std::string frame = text.substr(0, colon);
    const bool digits = !frame.empty() && frame.size() <= 9 &&
                        frame.find_first_not_of("0123456789") == std::string::npos;
    if (colon == std::string::npos || !digits || std::stoul(frame) == 0 ||
        colon + 1 == text.size()) {
        return "option '--screenshot' needs N:FILE, N a frame number from 1, not '" + text + "'";
    }
    options.screenshots.push_back({std::stoul(frame), text.substr(colon + 1)});
    return {};
}

// WIDTHxHEIGHT, each side from 1 to MOST_WINDOW_SIDE pixels.
std::string readWindowSize(ProgramOptions& options, const char* value) {
    const std::string_view text = value;
    const std::size_t x = text.find('x');
    const std::optional<int> width = x == std::string_view::npos
                                         ? std::nullopt
                                         : wholeNumber(text.substr(0, x), 1, MOST_WINDOW_SIDE);
    const std::optional<int> height =
        width ? wholeNumber(text.substr(x + 1), 1, MOST_WINDOW_SIDE) : std::nullopt;
    if (!height) {
        return "option '--window' needs WIDTHxHEIGHT, each from 1 to " +
               std::to_string(MOST_WINDOW_SIDE) + " pixels, not '" + std::string(text) + "'";
    }
    options.windowWidth = *width;
    options.windowHeight = *height;
    return {};
}

std::string readFrameRate(ProgramOptions& options, const char* value) {
    const std::optional<int> rate = wholeNumber(value, 1, MOST_FRAMES_PER_SECOND);
    if (!rate) {
        return notAWholeNumber("max-fps", value, 1, MOST_FRAMES_PER_SECOND);
    }
    options.maxFramesPerSecond = *rate;
    return {};
}

// Checks between options, once all are read.
std::string checkCombination(const ProgramOptions& options, bool warmupGiven) {
    if (options.replayThenLive && options.replayJournal.empty()) {
        return "option '--replay-then-live' needs '--replay FILE'";
    }
    if (warmupGiven && options.benchmarkFrames == 0) {
        return "option '--warmup' needs '--frames N'";
    }
    return {};
}

// One entry per option, in the order the help lists them.
const OptionSpec OPTIONS[] = {
    {"help", 'h', nullptr, "show the options and exit",
     [](CommandLine& line, const char*) {
         line.action = CommandLineAction::ShowHelp;
         return std::string();
     }},
    {"version", 'V', nullptr, "show the name and version and exit",
     [](CommandLine& line, const char*) {
         line.action = CommandLineAction::ShowVersion;
         return std::string();
     }},
    {"fullscreen", '\0', nullptr, "start in full screen",
     [](CommandLine& line, const char*) {
         line.options.fullScreen = true;
         return std::string();
     }},
    {"invert-mouse", '\0', nullptr, "invert the mouse's vertical motion",
     [](CommandLine& line, const char*) {
         line.options.invertMouse = true;
         return std::string();
     }},
    {"window", '\0', "WxH", "open a window of W x H pixels inside (default: half the screen)",
     [](CommandLine& line, const char* value) { return readWindowSize(line.options, value); }},
    {"vsync", '\0', nullptr, "show each frame at the display's refresh, not at once",
     [](CommandLine& line, const char*) {
         line.options.verticalSync = true;
         return std::string();
     }},
    {"max-fps", '\0', "N", "draw at most N frames a second, sleeping between them",
     [](CommandLine& line, const char* value) { return readFrameRate(line.options, value); }},
    {"defaults", '\0', nullptr, "start from the default settings, not the remembered ones",
     [](CommandLine& line, const char*) {
         line.options.defaults = true;
         return std::string();
     }},
    {"data-dir", '\0', "DIR", "read the textures and the effect from DIR only",
     [](CommandLine& line, const char* value) {
         line.options.dataDir = value;
         return requireFolder("data-dir", value);
     }},
    {"record", '\0', "FILE", "write everything the run reads from outside to the journal FILE",
     [](CommandLine& line, const char* value) {
         line.options.recordJournal = value;
         return requireFile("record", value);
     }},
    {"replay", '\0', "FILE", "take input and time from the journal FILE, then print the camera",
     [](CommandLine& line, const char* value) {
         line.options.replayJournal = value;
         return requireFile("replay", value);
     }},
    {"replay-then-live", '\0', nullptr, "after the replay, go on with live input",
     [](CommandLine& line, const char*) {
         line.options.replayThenLive = true;
         return std::string();
     }},
    {"frames", '\0', "N", "time N frames, print the frame rate and start-up time, and exit",
     [](CommandLine& line, const char* value) {
         return readFrameCount("frames", value, 1, line.options.benchmarkFrames);
     }},
    {"warmup", '\0', "M", "with --frames, run M frames before the timing (default 60)",
     [](CommandLine& line, const char* value) {
         return readFrameCount("warmup", value, 0, line.options.warmupFrames);
     }},
    {"screenshot", '\0', "N:FILE", "save the N-th frame drawn as the PNG picture FILE",
     [](CommandLine& line, const char* value) { return addScreenshot(line.options, value); }},
};

int codeOf(std::size_t index) {
    const char shortName = OPTIONS[index].shortName;
    return shortName != '\0' ? shortName : LONG_ONLY_CODE + static_cast<int>(index);
}

const OptionSpec* findByCode(int code) {
    for (std::size_t i = 0; i < std::size(OPTIONS); ++i) {
        if (codeOf(i) == code) {
            return &OPTIONS[i];
        }
    }
    return nullptr;
}

std::vector<option> longOptions() {
    std::vector<option> options;
    for (std::size_t i = 0; i < std::size(OPTIONS); ++i) {
        const int hasValue = OPTIONS[i].valueName ? required_argument : no_argument;
        options.push_back({OPTIONS[i].name, hasValue, nullptr, codeOf(i)});
    }
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
}

// The leading colon makes a missing value come back as ':' rather than '?'.
std::string shortOptions() {
    std::string letters = ":";
    for (const OptionSpec& spec : OPTIONS) {
        if (spec.shortName != '\0') {
            letters += spec.shortName;
            if (spec.valueName) {
                letters += ':';
            }
        }
    }
    return letters;
}

// The word as the user typed it, without a value given after '='.
std::string optionWord(const char* word) {
    const std::string text = word;
    return text.substr(0, text.find('='));
}

// The options a shortened long option may stand for, as "--a, --b"; empty unless there are
// two or more.
std::string optionsStartingWith(const std::string& prefix) {
    std::string names;
    int count = 0;
    for (const OptionSpec& spec : OPTIONS) {
        if (std::string_view(spec.name).starts_with(prefix)) {
            names += (count++ == 0 ? "--" : ", --") + std::string(spec.name);
        }
    }
    return count >= 2 ? names : "";
}

// getopt_long reports a refused word by '?', with the option's code in optopt when the option
// is known (it was given a value it does not take), the letter of an unknown short option, or
// zero for an unknown long one.
std::string refusedOption(const char* word) {
    if (const OptionSpec* spec = findByCode(optopt)) {
        return std::string("option '--") + spec->name + "' takes no value";
    }
    if (optopt != 0) {
        return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
    }
    const std::string typed = optionWord(word);
    if (const std::string matches = optionsStartingWith(typed.substr(2)); !matches.empty()) {
        return "option '" + typed + "' is ambiguous: " + matches;
    }
    return "unknown option '" + typed + "'";
}

std::string missingValue() {
    return std::string("option '--") + findByCode(optopt)->name + "' needs a value";
}

}  // namespace

CommandLine parseCommandLine(int argc, char* argv[]) {
    CommandLine line;
    const std::vector<option> options = longOptions();
    const std::string letters = shortOptions();
    // Zero starts getopt afresh, so that a second parse in one process reads from the start.
    optind = 0;
    opterr = 0;
    int code = 0;
    bool warmupGiven = false;
    while ((code = getopt_long(argc, argv, letters.c_str(), options.data(), nullptr)) != -1) {
        if (code == '?') {
            line.action = CommandLineAction::Reject;
            line.problem = refusedOption(argv[optind - 1]);
            return line;
        }
        if (code == ':') {
            line.action = CommandLineAction::Reject;
            line.problem = missingValue();
            return line;
        }
        const OptionSpec* spec = findByCode(code);
        warmupGiven = warmupGiven || std::string_view(spec->name) == "warmup";
        line.problem = spec->apply(line, optarg);
        if (!line.problem.empty()) {
            line.action = CommandLineAction::Reject;
            return line;
        }
        if (line.action != CommandLineAction::Run) {
            return line;
        }
    }
    if (optind < argc) {
        line.action = CommandLineAction::Reject;
        line.problem = std::string("unexpected argument '") + argv[optind] + "'";
    } else if (std::string problem = checkCombination(line.options, warmupGiven);
               !problem.empty()) {
        line.action = CommandLineAction::Reject;
        line.problem = problem;
    }
    return line;
}

std::string usageText() {
    std::string text = std::string("Usage: ") + PROGRAM_NAME + " [OPTION]...\n" +
                       "Steer a quaternion camera over a lit wooden floor.\n\n";
    constexpr std::size_t HELP_COLUMN = 24;
    for (const OptionSpec& spec : OPTIONS) {
        std::string line = spec.shortName != '\0' ? std::string("  -") + spec.shortName + ", "
                                                  : std::string("      ");
        line += std::string("--") + spec.name;
        if (spec.valueName) {
            line += std::string("=") + spec.valueName;
        }
        line.resize(std::max(line.size() + 2, HELP_COLUMN), ' ');
        text += line + spec.help + "\n";
    }
    return text + ASSET_SEARCH;
}

std::string versionText() {
    return std::string("Vantorel ") + VANTOREL_VERSION + "\n";
}

int reportCommandLine(const CommandLine& commandLine) {
    switch (commandLine.action) {
        case CommandLineAction::ShowHelp:
            std::fputs(usageText().c_str(), stdout);
            return STATUS_SHOWN;
        case CommandLineAction::ShowVersion:
            std::fputs(versionText().c_str(), stdout);
            return STATUS_SHOWN;
        case CommandLineAction::Reject:
        case CommandLineAction::Run:
            break;
    }
    // One line and a pointer to the help, as GNU tools give: the whole usage would bury it.
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", PROGRAM_NAME,
                 commandLine.problem.c_str(), PROGRAM_NAME);
    return STATUS_REJECTED;
}
