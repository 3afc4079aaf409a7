// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <string>

#include "settings/settings_format.h"

namespace {

// Checks the text form of the settings, without touching a file, in three directions:
// parseSettings turns text into values and a list of problems, formatSettings writes values out in
// full, and updatedSettingsText puts changed values into existing text. The tests lean on one
// another's direction, reading back what was written to show that nothing was lost. A bad line is
// reported with its number and does not stop the reading, so a test can look at the problems and
// the resulting settings side by side.
TEST(SettingsFormat, EmptyTextGivesTheProgramsStartValues) {
    const ParsedSettings parsed = parseSettings("");
    EXPECT_EQ(parsed.settings, Settings());
    EXPECT_TRUE(parsed.problems.empty());
    // The comparison above holds for any defaults; these lines pin the values themselves, so
    // changing one has to be done here too.
    EXPECT_FLOAT_EQ(Settings().rotationSpeed, 0.3f);
    EXPECT_FLOAT_EQ(Settings().mouseSensitivity, 0.2f);
    EXPECT_TRUE(Settings().mouseSmoothing);
    EXPECT_FALSE(Settings().invertMouse);
    EXPECT_FALSE(Settings().fullScreen);
}

// Values the keys reach carry the rounding of every step; they are written as a user would
// type them, and the text read back and written again is the same text.
TEST(SettingsFormat, NumbersAreWrittenAsTyped) {
    float up = 0.3f;
    for (int i = 0; i < 3; ++i) {
        up += 0.01f;
    }
    ASSERT_NE(up, 0.33f);  // the float the text 0.33 reads as is another one
    // Twenty-nine steps of 0.01 lead from 0.3 to about 0.01, gathering a rounding error at each;
    // the text must still be 0.01.
    float down = 0.3f;
    for (int i = 0; i < 29; ++i) {
        down -= 0.01f;
    }
    // The values go by the order of the members in Settings, so a member added or moved there
    // shifts them. 0.70000005 is just beside 0.7 and has to be written as 0.7.
    const Settings written{up, 0.70000005f, false, true, true, 1280, 720, true, 30};
    const std::string text = formatSettings(written);
    EXPECT_NE(text.find("rotation_speed = 0.33\n"), std::string::npos) << text;
    EXPECT_NE(text.find("mouse_sensitivity = 0.7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("mouse_smoothing = false\n"), std::string::npos) << text;
    EXPECT_NE(text.find("window_size = 1280x720\n"), std::string::npos) << text;
    const std::string defaults = formatSettings(Settings());
    EXPECT_NE(defaults.find("rotation_speed = 0.3\n"), std::string::npos);
    EXPECT_NE(defaults.find("window_size = half-screen\n"), std::string::npos) << defaults;
    EXPECT_NE(defaults.find("max_fps = 0\n"), std::string::npos) << defaults;
    // The members not given keep their defaults. All six decimals of 0.123456 must survive, so the
    // rounding that tidies 0.33 may not go as far as two places.
    EXPECT_NE(formatSettings({down, 0.123456f})
                  .find("rotation_speed = 0.01\nmouse_sensitivity = 0.123456\n"),
              std::string::npos);
    const ParsedSettings parsed = parseSettings(text);
    EXPECT_TRUE(parsed.problems.empty());
    // Only near, because the text 0.33 reads as a slightly different float than the one the steps
    // reached. The text written from it, checked next, must be exactly the same.
    EXPECT_NEAR(parsed.settings.rotationSpeed, up, 1e-6f);
    EXPECT_EQ(formatSettings(parsed.settings), text);
}

TEST(SettingsFormat, ReadsBlanksCommentsCarriageReturnsAndTheRangesEnds) {
    // The numbers sit on the ends of their ranges: 1 and 0, 16384 and 1, and 1000. The last line
    // has no line end and must be read all the same.
    const ParsedSettings parsed = parseSettings(
        "# comment\r\n"
        "\n"
        "; another comment\n"
        "  rotation_speed\t=\t1  \r\n"
        "mouse_sensitivity=0\n"
        "invert_mouse = true\n"
        "window_size = 16384x1\n"
        "vertical_sync = true\n"
        "max_fps = 1000\n"
        "full_screen = true");
    EXPECT_TRUE(parsed.problems.empty());
    EXPECT_EQ(parsed.settings.windowWidth, 16384);
    EXPECT_EQ(parsed.settings.windowHeight, 1);
    EXPECT_TRUE(parsed.settings.verticalSync);
    EXPECT_EQ(parsed.settings.maxFramesPerSecond, 1000);
    EXPECT_EQ(parsed.settings.rotationSpeed, 1.0f);
    EXPECT_EQ(parsed.settings.mouseSensitivity, 0.0f);
    EXPECT_TRUE(parsed.settings.invertMouse);
    EXPECT_TRUE(parsed.settings.fullScreen);
    // No line sets this one, so it keeps its default of true.
    EXPECT_TRUE(parsed.settings.mouseSmoothing);
}

struct BadLine {
    const char* line;
    // A part of the reason is enough: the first case for a setting gives the full wording, later
    // ones just the quoted value.
    const char* reason;
};

// Each bad line is named once, keeps its setting's default and leaves the next line readable.
TEST(SettingsFormat, EachBadLineGivesOneProblemAndItsSettingKeepsItsDefault) {
    // Some of these look almost right. A # after a value belongs to the value and starts no
    // comment; 0x600 is a width of 0, below the least allowed 1, and not a hexadecimal number;
    // 60.0 is not written as a whole number; and true must be in small letters.
    const BadLine cases[] = {
        {"rotation_speed", "not a 'name = value' line"},
        {"speed = 0.5", "unknown setting 'speed'"},
        {"rotation_speed = fast",
         "rotation_speed takes a number above 0 and at most 1, not 'fast'"},
        {"rotation_speed = 0", "not '0'"},
        {"rotation_speed = 1.01", "not '1.01'"},
        {"rotation_speed = nan", "not 'nan'"},
        {"rotation_speed = 0.5 # half", "not '0.5 # half'"},
        {"mouse_sensitivity = -0.1", "mouse_sensitivity takes a number from 0 to 1, not '-0.1'"},
        {"mouse_sensitivity = inf", "not 'inf'"},
        {"mouse_sensitivity =", "not ''"},
        {"mouse_smoothing = yes", "mouse_smoothing takes true or false, not 'yes'"},
        {"full_screen = True", "not 'True'"},
        {"window_size = 800",
         "window_size takes half-screen or WIDTHxHEIGHT, each from 1 to "
         "16384, not '800'"},
        {"window_size = 0x600", "not '0x600'"},
        {"window_size = 800x16385", "not '800x16385'"},
        {"window_size = 800 x 600", "not '800 x 600'"},
        {"window_size = full", "not 'full'"},
        {"vertical_sync = 1", "vertical_sync takes true or false, not '1'"},
        {"max_fps = -1", "max_fps takes a whole number from 0 (no limit) to 1000, not '-1'"},
        {"max_fps = 1001", "not '1001'"},
        {"max_fps = 60.0", "not '60.0'"},
    };
    for (const BadLine& bad : cases) {
        // The bad line is put second, between a comment and a good line. Its number must be 2, so
        // comment lines are counted, and invert_mouse shows that reading went on.
        const ParsedSettings parsed =
            parseSettings(std::string("# first\n") + bad.line + "\ninvert_mouse = true\n");
        // An ASSERT, as problems[0] is read next and an empty list has none.
        ASSERT_EQ(parsed.problems.size(), 1u) << bad.line;
        EXPECT_EQ(parsed.problems[0].line, 2) << bad.line;
        EXPECT_NE(parsed.problems[0].reason.find(bad.reason), std::string::npos)
            << bad.line << ": " << parsed.problems[0].reason;
        // Comparing whole Settings shows that the bad line changed neither its own setting nor
        // another one.
        Settings expected;
        expected.invertMouse = true;
        EXPECT_EQ(parsed.settings, expected) << bad.line;
    }
}

TEST(SettingsFormat, ASecondLineForOneSettingIsIgnored) {
    const ParsedSettings parsed =
        parseSettings("rotation_speed = 0.5\nrotation_speed = 0.7\nrotation_speed = zero\n");
    // The first line wins over the later, equally valid 0.7.
    EXPECT_EQ(parsed.settings.rotationSpeed, 0.5f);
    // The third line is both a repeat and no number, yet it counts once, so there are two problems
    // and not three.
    ASSERT_EQ(parsed.problems.size(), 2u);
    EXPECT_EQ(parsed.problems[0].reason,
              "rotation_speed is set again (first on line 1); this line is ignored");
    EXPECT_EQ(parsed.problems[1].line, 3);
}

// A damaged file's bytes are shown escaped and cut short, never as they are.
TEST(SettingsFormat, QuotedBytesAreEscapedAndCut) {
    // An escape sequence that would clear a terminal, a byte that is not valid UTF-8, and enough
    // letters to make the name too long to quote whole.
    const std::string name = std::string("\x1b[2J\xff") + std::string(60, 'x');
    // The length 3 keeps the two zero bytes; without it the string would be empty and the second
    // line would be missing.
    const ParsedSettings parsed = parseSettings(name + " = 1\n" + std::string("\0\0=", 3));
    ASSERT_EQ(parsed.problems.size(), 2u);
    const std::string& reason = parsed.problems[0].reason;
    EXPECT_EQ(reason.find('\x1b'), std::string::npos) << reason;
    // Only the unprintable bytes are escaped: \x1B and \xFF are spelled out, while "[2J" between
    // them stays as it is.
    EXPECT_NE(reason.find("'\\x1B[2J\\xFF"), std::string::npos) << reason;
    // The dots stand inside the closing quote and mark that the name was cut.
    EXPECT_NE(reason.find("...'"), std::string::npos) << reason;
    EXPECT_LT(reason.size(), 100u);
    EXPECT_NE(parsed.problems[1].reason.find("'\\x00\\x00'"), std::string::npos);
}

// A setting changed in the program is written into the user's text as git config does.
TEST(SettingsFormat, AnUpdateChangesOnlyTheChangedValuesAndKeepsEveryOtherLine) {
    const struct {
        const char* name;
        std::string text;
        // Applied to the settings read from text, so what it leaves alone must stay as it was in
        // the text.
        void (*change)(Settings&);
        std::string updated;
    } cases[] = {
        {"comments, unknown and bad lines and the order stay; the value is replaced in place",
         "# mine\nspeed = 2\nmouse_smoothing = yes\n\trotation_speed\t=  0.5  \n; end\n",
         [](Settings& s) { s.rotationSpeed = 0.6f; },
         "# mine\nspeed = 2\nmouse_smoothing = yes\n\trotation_speed\t=  0.6  \n; end\n"},
        {"a bad value is the line that is replaced", "mouse_smoothing = yes\n",
         [](Settings& s) { s.mouseSmoothing = false; }, "mouse_smoothing = false\n"},
        {"the first of two lines is the one read, and the one replaced",
         "rotation_speed = 0.5\nrotation_speed = 0.7\n",
         [](Settings& s) { s.rotationSpeed = 0.6f; },
         "rotation_speed = 0.6\nrotation_speed = 0.7\n"},
        {"a setting with no line gets one at the end, after a last line without its end",
         "# mine\n# rotation_speed = 0.9", [](Settings& s) { s.rotationSpeed = 0.6f; },
         "# mine\n# rotation_speed = 0.9\nrotation_speed = 0.6\n"},
        {"a last line cut after its carriage return gets the rest of its line end",
         "# c\r\ninvert_mouse = true\r", [](Settings& s) { s.rotationSpeed = 0.6f; },
         "# c\r\ninvert_mouse = true\r\nrotation_speed = 0.6\r\n"},
        {"Windows line ends stay, and an added line has one", "rotation_speed = 0.5\r\n# c\r\n",
         [](Settings& s) {
             // Two changes at once take both ways: rotation_speed has a line and is replaced
             // there, while full_screen has none and is added at the end with the \r\n the text
             // uses.
             s.rotationSpeed = 0.25f;
             s.fullScreen = true;
         },
         "rotation_speed = 0.25\r\n# c\r\nfull_screen = true\r\n"},
        {"a byte order mark stays before the first line, which is read",
         "\xEF\xBB\xBFrotation_speed = 0.5\n", [](Settings& s) { s.rotationSpeed = 0.6f; },
         "\xEF\xBB\xBFrotation_speed = 0.6\n"},
        {"an empty value gets the new one", "mouse_sensitivity =\n",
         [](Settings& s) { s.mouseSensitivity = 0.5f; }, "mouse_sensitivity = 0.5\n"},
        {"a value written as the same text is no change", "mouse_sensitivity = 0.50\n",
         [](Settings& s) { s.mouseSensitivity = 0.5000001f; }, "mouse_sensitivity = 0.50\n"},
    };
    for (const auto& entry : cases) {
        // The old values must come from the same text that is updated, because the update writes
        // only where old and new differ. For mouse_smoothing = yes the old value is the default
        // true, so false is a change and replaces the bad line.
        const ParsedSettings before = parseSettings(entry.text);
        Settings after = before.settings;
        entry.change(after);
        const std::string updated = updatedSettingsText(entry.text, before.settings, after);
        EXPECT_EQ(updated, entry.updated) << entry.name;
        // Written forms are compared, not the floats: in the last case the text still says 0.50
        // while the setting is 0.5000001, and both are written as 0.5.
        EXPECT_EQ(formatSettings(parseSettings(updated).settings), formatSettings(after))
            << entry.name;
    }
    // If the mark were taken as part of the name, this line would be an unknown setting and
    // invertMouse would stay false.
    const ParsedSettings bom = parseSettings("\xEF\xBB\xBFinvert_mouse = true\n");
    EXPECT_TRUE(bom.problems.empty());
    EXPECT_TRUE(bom.settings.invertMouse);
}

}  // namespace
