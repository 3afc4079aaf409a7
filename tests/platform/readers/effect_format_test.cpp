// SPDX-License-Identifier: Zlib
#include <gmock/gmock.h>

#include <string>

#include "platform/readers/effect_format.h"

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

// Small effect texts go through parseEffect, and compiler logs through mapCompilerLog, to check
// that problems are reported at the right place. These five lines are a vertex and a fragment
// section that parse as they stand. The malformed cases are mostly built by putting one or more
// lines between a technique and these sections, so the line number to expect follows from the
// position alone. A parse either succeeds or leaves a message in the error string, which is then
// taken apart piece by piece.
const std::string STAGES = R"(@vertex v
void main() { gl_Position = vec4(0.0); }
@fragment f
out vec4 color;
void main() { color = vec4(1.0); }
)";

// A valid file whose line 2 is replaced by the case's text, so that each case's problem sits
// on a known line.
std::string withSecondLine(const std::string& line) {
    return "@technique T\n" + line + "\n" + STAGES;
}

// The text is a std::string because some cases hold zero bytes, at which a C string would end. The
// problem is only a part of the expected message.
struct MalformedEffect {
    const char* what;
    std::string text;
    int line;
    const char* problem;
};

}  // namespace

TEST(EffectFormat, TheValidFileTheMalformedOnesStartFromParsesWithOrWithoutAByteOrderMark) {
    const std::string valid = withSecondLine("@pass p vertex=v fragment=f");
    // The second text has the three bytes of the UTF-8 byte order mark in front, which must not
    // count as part of the first directive.
    for (const std::string& text : {valid, "\xEF\xBB\xBF" + valid}) {
        std::string error;
        EXPECT_TRUE(parseEffect(text, "fx", &error)) << error;
    }
}

// Every case fails with one line naming the file, the line and the problem, and none crashes.
TEST(EffectFormat, MalformedFilesFailWithTheFileTheLineAndTheProblem) {
    // The literal is split after \x7F because E is a hexadecimal digit too: written together, the
    // escape would run on into it.
    const char elf[] =
        "@technique T\n\x7F"
        "ELF\x02\x01\x01\0\0\0";
    // The length is given so that the zero bytes inside are kept; the 1 taken off is the literal's
    // own terminator.
    const std::string binary(elf, sizeof elf - 1);
    // The message must quote a word this long in shortened form, or it would break the length
    // bound checked below.
    const std::string longWord(5000, 'x');
    const MalformedEffect cases[] = {
        {"an empty file", "", 1, "the file is empty"},
        {"blank lines only", "\n\n  \n", 3, "declares no @technique"},
        {"binary bytes", binary, 2, "the file is not text: byte 0x7F in column 1"},
        {"a zero byte inside GLSL",
         withSecondLine("@pass p vertex=v fragment=f") + std::string("x\0y", 3), 8,
         "byte 0x00 in column 2"},
        {"a file over the size limit", std::string(MAX_EFFECT_SOURCE_BYTES + 1, '\n'), 1,
         "larger than 1 MiB"},
        {"a lone @", withSecondLine("@"), 2, "unknown directive '@'"},
        {"an unknown directive", withSecondLine("@pas p vertex=v fragment=f"), 2,
         "unknown directive '@pas'"},
        {"an input without its name", withSecondLine("@input position"), 2,
         "@input takes 2 argument(s)"},
        {"an input of an unknown usage", withSecondLine("@input colour inColour"), 2,
         "'colour' is not a value of the vertex input's usage"},
        {"a technique without its name", "@technique\n", 1, "@technique takes 1 argument(s)"},
        {"a stage without its name", withSecondLine("@vertex"), 2, "@vertex takes 1 argument(s)"},
        {"a pass without its name", withSecondLine("@pass"), 2, "@pass needs the pass's name"},
        {"a pass without its stages", withSecondLine("@pass p vertex=v"), 2,
         "names its vertex=... and fragment=... stages"},
        {"a pass before any technique", "@pass p vertex=v fragment=f\n" + STAGES, 1,
         "@pass before any @technique"},
        {"a state without its value", withSecondLine("@pass p vertex=v fragment=f cull="), 2,
         "expected key=value, found 'cull='"},
        {"a value without its state", withSecondLine("@pass p vertex=v fragment=f =none"), 2,
         "expected key=value, found '=none'"},
        {"an unknown value", withSecondLine("@pass p vertex=v fragment=f cull=sideways"), 2,
         "'sideways' is not a value of cull (none, cw, ccw)"},
        {"a sampler without its name", withSecondLine("@sampler"), 2,
         "@sampler needs the sampler's name"},
        {"an anisotropy beyond any device",
         withSecondLine("@sampler s maxanisotropy=99999999999999999999"), 2,
         "maxanisotropy must be a whole number from 1 to 16"},
        {"a name that is no identifier", withSecondLine("@technique 2D"), 2, "'2D' is not a name"},
        {"a stage that does not exist", withSecondLine("@pass p vertex=v fragment=g"), 2,
         "no @fragment stage named 'g'"},
        {"GLSL before any section", "void main() {}\n@technique T\n", 1, "text outside a section"},
        {"no technique at all", STAGES, 5, "the file declares no @technique"},
        {"a technique twice", withSecondLine("@technique T"), 2, "technique 'T' is declared twice"},
        {"a pass twice", withSecondLine("@pass p vertex=v fragment=f\n@pass p vertex=v fragment=f"),
         3, "pass 'p' is declared twice"},
        {"a stage twice", withSecondLine("@pass p vertex=v fragment=f\n@vertex v"), 4,
         "vertex stage 'v' is declared twice"},
        {"a sampler twice", withSecondLine("@sampler s\n@sampler s"), 3,
         "sampler 's' is declared twice"},
        {"an input name twice", withSecondLine("@input position a\n@input normal a"), 3,
         "input 'a' is declared twice"},
        {"a usage twice", withSecondLine("@input normal a\n@input normal b"), 3,
         "usage 'normal' has two inputs"},
        {"a very long word", withSecondLine("@pass p vertex=v fragment=f " + longWord + "=on"), 2,
         "unknown pass state 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'"},
    };
    for (const MalformedEffect& malformed : cases) {
        SCOPED_TRACE(malformed.what);
        std::string error;
        EXPECT_FALSE(parseEffect(malformed.text, "broken.fx", &error));
        EXPECT_THAT(error,
                    StartsWith("broken.fx(" + std::to_string(malformed.line) + "): error: "));
        EXPECT_THAT(error, HasSubstr(malformed.problem));
        EXPECT_THAT(error, EndsWith("\n"));
        // With the final line break cut off no other may remain, so the message is exactly one
        // line.
        EXPECT_THAT(error.substr(0, error.size() - 1), Not(HasSubstr("\n")));
        // The bound holds for the 5000-character word as well, so the length of a message does not
        // grow with the input.
        EXPECT_LT(error.size(), 200u);
    }
}

// A recognised place loses its source number and gets the file's name: 0:12(5) becomes fx(12,5). A
// line without one is kept whole under the fallback line, here 40. Empty lines vanish, blanks and
// carriage returns at the ends are trimmed, and each line written ends in a line break, even if
// the log's last did not.
TEST(CompilerLog, LocationsOfEachCompilersFormBecomeTheFilesAndOtherLinesGetTheFallback) {
    // The line is a million digits, so it looks like the start of a place all the way to its end.
    const std::string longLine(1 << 20, '1');
    const struct {
        std::string log;
        std::string mapped;
    } cases[] = {
        {"0:12(5): error: syntax error\n", "fx(12,5): error: syntax error\n"},
        {"0(7) : error C0000: bad\n", "fx(7): error C0000: bad\n"},
        {"ERROR: 0:3: undeclared\n\n", "fx(3): undeclared\n"},
        {"  warning without a place\r\n", "fx(40): warning without a place\n"},
        {"0:x(5): not a place", "fx(40): 0:x(5): not a place\n"},
        // A quoted source line can be long: no recursion or backtracking on its length.
        {"0:1(2): " + longLine, "fx(1,2): " + longLine + "\n"},
        {longLine, "fx(40): " + longLine + "\n"},
    };
    for (const auto& log : cases) {
        // The trace is cut to 40 characters, as two of the logs are over a megabyte long.
        SCOPED_TRACE(log.log.substr(0, 40));
        EXPECT_EQ(mapCompilerLog(log.log, "fx", 40), log.mapped);
    }
}
