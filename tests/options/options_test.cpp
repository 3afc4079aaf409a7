// SPDX-License-Identifier: Zlib
#include "options/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Parses the words as the program's arguments, after the program's own name.
CommandLine parse(const std::vector<std::string>& words) {
    // The program name stands at index 0 as in a real argv, so the words under test start at index
    // 1. The strings stay untouched once the pointers below are taken, since changing one could
    // move its characters.
    std::vector<std::string> storage = {"vantorel"};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    // The extra place is for the closing null pointer, which the count passed to the parser leaves
    // out: two words make a count of 3 and an array of 4.
    argv.reserve(storage.size() + 1);
    for (std::string& word : storage) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // Both vectors are destroyed on return, so a result that pointed into argv would dangle by the
    // time a test compares it.
    return parseCommandLine(static_cast<int>(storage.size()), argv.data());
}

// A folder that exists wherever the tests run.
const std::string FOLDER = std::filesystem::temp_directory_path().string();

// One row of the table of refused lines: the words after the program name, and the exact message
// expected for them.
struct RefusedLine {
    std::vector<std::string> words;
    const char* problem;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedLine; otherwise a failing case is shown as raw bytes. The quotes make the blank in
// '--frames= 12' visible.
void PrintTo(const RefusedLine& line, std::ostream* out) {
    for (const std::string& word : line.words) {
        *out << "'" << word << "' ";
    }
}

// Empty, since it serves to hand each table row to the parameterized test through GetParam().
class RefusedCommandLine : public ::testing::TestWithParam<RefusedLine> {};

}  // namespace

TEST(CommandLine, WithoutOptionsRunsWithTheDefaults) {
    const CommandLine line = parse({});
    EXPECT_EQ(line.action, CommandLineAction::Run);
    EXPECT_FALSE(line.options.fullScreen);
    EXPECT_FALSE(line.options.invertMouse);
    EXPECT_EQ(line.options.dataDir, "");
}

TEST(CommandLine, ReadsEveryOptionInAnyOrderAndAbbreviatedWithEitherSpellingOfAValue) {
    // The first list spells out its type because the loop's element type is deduced from it; the
    // plain braced lists then convert to that type. The last round uses prefixes that fit a single
    // option: --full passes where the refused --f could also mean --frames.
    for (const auto& words :
         {std::vector<std::string>{"--fullscreen", "--invert-mouse", "--data-dir", FOLDER},
          {"--invert-mouse", "--data-dir=" + FOLDER, "--fullscreen"},
          {"--full", "--inv", "--data=" + FOLDER}}) {
        const CommandLine line = parse(words);
        EXPECT_EQ(line.action, CommandLineAction::Run) << line.problem;
        EXPECT_TRUE(line.options.fullScreen);
        EXPECT_TRUE(line.options.invertMouse);
        // The comparison needs a folder that really exists, because a path that is not one has the
        // line rejected.
        EXPECT_EQ(line.options.dataDir, FOLDER);
    }
}

TEST(CommandLine, HelpAndVersionWinOverWhatFollows) {
    EXPECT_EQ(parse({"--help"}).action, CommandLineAction::ShowHelp);
    // The unknown option would reject the line if it were reached, so this shows that reading ends
    // at the help option.
    EXPECT_EQ(parse({"-h", "--no-such-option"}).action, CommandLineAction::ShowHelp);
    EXPECT_EQ(parse({"--fullscreen", "--version", "stray"}).action, CommandLineAction::ShowVersion);
    EXPECT_EQ(parse({"-V"}).action, CommandLineAction::ShowVersion);
    // What came before still rejects the line.
    EXPECT_EQ(parse({"--no-such-option", "--help"}).action, CommandLineAction::Reject);
}

// The first line sets full screen and is then rejected at its second word. The second line never
// mentions full screen, so a flag kept between calls would show up in its result. A parser built
// on static state, as getopt is, has to reset it for each call.
TEST(CommandLine, AParseStartsAfreshAfterAnother) {
    EXPECT_EQ(parse({"--fullscreen", "--bogus"}).action, CommandLineAction::Reject);
    const CommandLine line = parse({"--invert-mouse"});
    EXPECT_EQ(line.action, CommandLineAction::Run);
    EXPECT_FALSE(line.options.fullScreen);
}

TEST_P(RefusedCommandLine, NamesTheWordInOneLine) {
    const CommandLine line = parse(GetParam().words);
    EXPECT_EQ(line.action, CommandLineAction::Reject);
    // The whole message is compared, so a change to its wording, or to the order in which an
    // ambiguous prefix lists its candidates, must be made in the table too.
    EXPECT_EQ(line.problem, GetParam().problem);
}

// Numbers are tried just outside their range (0, 1000001, 16385, 1001) and too large for 64 bits,
// where a wrapped value might look valid. ' 12' and '12x' catch conversions like strtol, which
// skip leading blanks and stop at the first bad character. '0x600' is a width of 0, not a
// hexadecimal number. '--rep' is ambiguous, yet '--replay=' is an exact name and wins over the
// longer '--replay-then-live'. After '--', '--help' is a plain argument. '--warmup=' comes with
// '--frames=10' so that its empty value is the sole fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCommandLine,
    ::testing::Values(
        RefusedLine{{"--fulscreen"}, "unknown option '--fulscreen'"},
        RefusedLine{{"--bogus=3"}, "unknown option '--bogus'"},
        RefusedLine{{"-x"}, "unknown option '-x'"},
        RefusedLine{{"--fullscreen=yes"}, "option '--fullscreen' takes no value"},
        RefusedLine{{"--help=me"}, "option '--help' takes no value"},
        RefusedLine{{"--data-dir"}, "option '--data-dir' needs a value"},
        RefusedLine{{"--data-dir="}, "option '--data-dir' needs a folder"},
        RefusedLine{{"--data-dir", "/no/such/folder"},
                    "option '--data-dir': '/no/such/folder' is not a folder"},
        RefusedLine{{"--data-dir", "/proc/self/status"},
                    "option '--data-dir': '/proc/self/status' is not a folder"},
        RefusedLine{{"--rep", "x"}, "option '--rep' is ambiguous: --replay, --replay-then-live"},
        RefusedLine{{"stray"}, "unexpected argument 'stray'"},
        RefusedLine{{"--", "--help"}, "unexpected argument '--help'"},
        RefusedLine{{"--record"}, "option '--record' needs a value"},
        RefusedLine{{"--replay="}, "option '--replay' needs a file name"},
        RefusedLine{{"--replay-then-live"}, "option '--replay-then-live' needs '--replay FILE'"},
        RefusedLine{{"--frames"}, "option '--frames' needs a value"},
        RefusedLine{{"--frames=0"},
                    "option '--frames' needs a whole number from 1 to 1000000, not '0'"},
        RefusedLine{{"--frames", "-5"},
                    "option '--frames' needs a whole number from 1 to 1000000, not '-5'"},
        RefusedLine{{"--frames=12x"},
                    "option '--frames' needs a whole number from 1 to 1000000, not '12x'"},
        RefusedLine{{"--frames= 12"},
                    "option '--frames' needs a whole number from 1 to 1000000, not ' 12'"},
        RefusedLine{{"--frames=1000001"},
                    "option '--frames' needs a whole number from 1 to 1000000, not '1000001'"},
        RefusedLine{{"--frames=99999999999999999999"},
                    "option '--frames' needs a whole number from 1 to 1000000, not "
                    "'99999999999999999999'"},
        RefusedLine{{"--frames=10", "--warmup="},
                    "option '--warmup' needs a whole number from 0 to 1000000, not ''"},
        RefusedLine{{"--warmup=10"}, "option '--warmup' needs '--frames N'"},
        RefusedLine{{"--f"}, "option '--f' is ambiguous: --fullscreen, --frames"},
        RefusedLine{{"--screenshot=0:a.png"},
                    "option '--screenshot' needs N:FILE, N a frame number from 1, not '0:a.png'"},
        RefusedLine{{"--screenshot=-3:a.png"},
                    "option '--screenshot' needs N:FILE, N a frame number from 1, not '-3:a.png'"},
        RefusedLine{{"--screenshot=a.png"},
                    "option '--screenshot' needs N:FILE, N a frame number from 1, not 'a.png'"},
        RefusedLine{{"--screenshot=12:"},
                    "option '--screenshot' needs N:FILE, N a frame number from 1, not '12:'"},
        RefusedLine{{"--window=800"},
                    "option '--window' needs WIDTHxHEIGHT, each from 1 to 16384 pixels, not "
                    "'800'"},
        RefusedLine{{"--window=0x600"},
                    "option '--window' needs WIDTHxHEIGHT, each from 1 to 16384 pixels, not "
                    "'0x600'"},
        RefusedLine{{"--window=800x16385"},
                    "option '--window' needs WIDTHxHEIGHT, each from 1 to 16384 pixels, not "
                    "'800x16385'"},
        RefusedLine{{"--window=800x600x2"},
                    "option '--window' needs WIDTHxHEIGHT, each from 1 to 16384 pixels, not "
                    "'800x600x2'"},
        RefusedLine{{"--window=800X600"},
                    "option '--window' needs WIDTHxHEIGHT, each from 1 to 16384 pixels, not "
                    "'800X600'"},
        RefusedLine{{"--vsync=on"}, "option '--vsync' takes no value"},
        RefusedLine{{"--max-fps=0"},
                    "option '--max-fps' needs a whole number from 1 to 1000, not '0'"},
        RefusedLine{{"--max-fps=1001"},
                    "option '--max-fps' needs a whole number from 1 to 1000, not '1001'"},
        RefusedLine{{"--max-fps=30.5"},
                    "option '--max-fps' needs a whole number from 1 to 1000, not '30.5'"},
        RefusedLine{{"--screenshot=99999999999:a.png"},
                    "option '--screenshot' needs N:FILE, N a frame number from 1, "
                    "not '99999999999:a.png'"}));

TEST(CommandLine, FramesAndWarmUpAreCounts) {
    // Zero can stand for "not asked for" because --frames accepts nothing below 1.
    EXPECT_EQ(parse({}).options.benchmarkFrames, 0);
    const CommandLine line = parse({"--frames", "600", "--warmup=0"});
    // An assertion rather than an expectation: after a rejection the option values mean nothing,
    // and the streamed problem tells why the line was refused.
    ASSERT_EQ(line.action, CommandLineAction::Run) << line.problem;
    EXPECT_EQ(line.options.benchmarkFrames, 600);
    // An explicit 0 must survive as 0 and not be taken for a missing value, which would give the
    // default of 60 checked below.
    EXPECT_EQ(line.options.warmupFrames, 0);
    // The default warm-up does not shrink with the run: a single counted frame still gets 60
    // before it.
    EXPECT_EQ(parse({"--frames=1"}).options.warmupFrames, 60);
}

TEST(CommandLine, WindowSizeVerticalSyncAndFrameRateCap) {
    // Zero marks a size or cap that was not given; the accepted ranges start at 1, so no valid
    // argument produces it.
    const ProgramOptions defaults = parse({}).options;
    EXPECT_EQ(defaults.windowWidth, 0);
    EXPECT_EQ(defaults.windowHeight, 0);
    EXPECT_FALSE(defaults.verticalSync);
    EXPECT_EQ(defaults.maxFramesPerSecond, 0);

    const CommandLine line = parse({"--window=1280x720", "--vsync", "--max-fps", "30"});
    ASSERT_EQ(line.action, CommandLineAction::Run) << line.problem;
    EXPECT_EQ(line.options.windowWidth, 1280);
    EXPECT_EQ(line.options.windowHeight, 720);
    EXPECT_TRUE(line.options.verticalSync);
    EXPECT_EQ(line.options.maxFramesPerSecond, 30);

    // The ends of the ranges are accepted: 16384 and 1 for the window's sides, 1000 for the cap.
    // The refused lines hold their neighbours 16385, 0 and 1001, so a changed limit has to be
    // updated in both places.
    const CommandLine largest = parse({"--window=16384x1", "--max-fps=1000"});
    ASSERT_EQ(largest.action, CommandLineAction::Run) << largest.problem;
    EXPECT_EQ(largest.options.windowWidth, 16384);
    EXPECT_EQ(largest.options.windowHeight, 1);
    EXPECT_EQ(largest.options.maxFramesPerSecond, 1000);
}

TEST(CommandLine, JournalsAreTakenAsGiven) {
    // The test creates neither file and still expects the line to run: unlike the data folder, a
    // journal's name is not checked for existence here. The last option is accepted because
    // --replay is present; alone it is refused.
    const CommandLine line =
        parse({"--record", "out.vtj", "--replay=in.vtj", "--replay-then-live"});
    ASSERT_EQ(line.action, CommandLineAction::Run) << line.problem;
    EXPECT_EQ(line.options.recordJournal, "out.vtj");
    EXPECT_EQ(line.options.replayJournal, "in.vtj");
    EXPECT_TRUE(line.options.replayThenLive);
}

TEST(CommandLine, ScreenshotsAreKeptInOrderWithTheFileAfterTheFirstColon) {
    // Frame 40 is given before frame 7, so sorting by frame would be noticed. The second value
    // splits at its first colon into frame 7 and the file "c:d.png", which keeps the other colon.
    const CommandLine line = parse({"--screenshot", "40:b.png", "--screenshot=7:c:d.png"});
    ASSERT_EQ(line.action, CommandLineAction::Run) << line.problem;
    // Stops the test before the indexing below could run past the end of the list.
    ASSERT_EQ(line.options.screenshots.size(), 2u);
    EXPECT_EQ(line.options.screenshots[0].frame, 40u);
    EXPECT_EQ(line.options.screenshots[0].file, "b.png");
    EXPECT_EQ(line.options.screenshots[1].frame, 7u);
    EXPECT_EQ(line.options.screenshots[1].file, "c:d.png");
}

TEST(CommandLine, UsageListsEveryOptionAndVersionNamesTheProgram) {
    const std::string usage = usageText();
    EXPECT_THAT(usage, StartsWith("Usage: vantorel [OPTION]...\n"));
    for (const char* option :
         {"-h, --help", "-V, --version", "--fullscreen", "--invert-mouse", "--window=WxH",
          "--vsync", "--max-fps=N", "--data-dir=DIR", "--frames=N", "--warmup=M"}) {
        EXPECT_THAT(usage, HasSubstr(option));
    }
    EXPECT_THAT(usage, EndsWith("'man 6 vantorel'.\n"));
    // The literals are joined by the compiler, so VANTOREL_VERSION must expand to a string
    // literal, not to a bare number.
    EXPECT_THAT(versionText(), StartsWith("Vantorel " VANTOREL_VERSION "\n"));
}

// The manual page is written by hand: it must not fall behind the options.
TEST(CommandLine, TheManualPageDescribesEveryOption) {
    std::ifstream file(VANTOREL_MANUAL);
    // Without this, a wrong path would read as an empty manual and report each option as lacking.
    ASSERT_TRUE(file) << VANTOREL_MANUAL;
    // The braces matter: with parentheses this could be parsed as the declaration of a function.
    const std::string manual{std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>()};
    const std::string usage = usageText();
    // The group captures the name without its dashes and ends at the first character that is
    // neither a lowercase letter nor a hyphen: "--max-fps=N" gives "max-fps".
    const std::regex longOption("--([a-z-]+)");
    int options = 0;
    // The iterator refers to the text and the expression without copying them, so both are named
    // variables that outlive the loop; usageText() called in place would leave it dangling.
    for (auto match = std::sregex_iterator(usage.begin(), usage.end(), longOption);
         match != std::sregex_iterator(); ++match, ++options) {
        // Manual page source writes a literal hyphen as \- so the name is searched in that form:
        // --max-fps becomes \-\-max\-fps.
        std::string escaped = "\\-\\-";
        for (char character : (*match)[1].str()) {
            escaped += character == '-' ? std::string("\\-") : std::string(1, character);
        }
        EXPECT_NE(manual.find(escaped), std::string::npos) << "the manual lacks " << match->str();
    }
    // Keeps the test from passing without having checked anything, should the usage text change so
    // that the expression no longer matches.
    EXPECT_GE(options, 5);
}
