// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <string>

#include "platform/readers/message_text.h"

namespace {

// Builds logs of numbered error lines and checks how they are cut, for a message with a limit on
// lines and line length and for a log with a limit on errors alone. What is left out is counted in
// a last line.
std::string errorLines(int count) {
    std::string log;
    for (int i = 1; i <= count; ++i) {
        log += "normal_mapping.fx(" + std::to_string(i) + "): error: x\n";
    }
    return log;
}

}  // namespace

TEST(MessageText, ShortTextsStayAsTheyAre) {
    const std::string texts[] = {"", "Application initialization failed!\n\nFailed to load.",
                                 errorLines(3), errorLines(3) + "\n"};
    for (const std::string& text : texts) {
        EXPECT_EQ(shortenedMessage(text, 4, 100), text);
    }
}

TEST(MessageText, ALongLogKeepsItsFirstLinesAndSaysHowManyMoreThereAre) {
    const std::string head = "Application initialization failed!\n\n";
    std::string shown = shortenedMessage(head + errorLines(20000), 4, 100);
    // The head takes two of the four lines, its second being blank, so two errors fit and 19998
    // remain.
    EXPECT_EQ(shown, head + errorLines(2) + "and 19998 more errors");
    // The rest is called errors only if it holds nothing else; here a warning is among the two.
    EXPECT_EQ(shortenedMessage(errorLines(4) + "a warning\n", 3, 100),
              errorLines(3) + "and 2 more lines");
    EXPECT_EQ(shortenedMessage(errorLines(4), 3, 100), errorLines(3) + "and 1 more error");
}

// A log keeps its first errors whole, with the lines between them; the rest is counted.
TEST(MessageText, ALogForStderrKeepsItsFirstErrorsWhole) {
    const std::string head = "Application initialization failed!\n\n";
    EXPECT_EQ(boundedErrorLog(head + errorLines(20000)),
              head + errorLines(STDERR_ERROR_LINES) + "and 19980 more errors");
    const std::string note = "note: " + std::string(1000, 'x') + "\n";
    // Notes do not use up the limit of two errors. The cut comes after the second error, leaving
    // one error and one note.
    EXPECT_EQ(boundedErrorLog(errorLines(1) + note + errorLines(2) + note, 2),
              errorLines(1) + note + errorLines(1) + "and 2 more lines");
    EXPECT_EQ(boundedErrorLog(head + errorLines(3) + note, 3), head + errorLines(3) + note);
}

TEST(MessageText, ALongLineIsCutShort) {
    EXPECT_EQ(shortenedMessage(std::string(1 << 20, 'x') + "\nend", 4, 10),
              std::string(10, 'x') + "...\nend");
}
