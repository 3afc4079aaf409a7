// SPDX-License-Identifier: Zlib
#include "platform/readers/effect_format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "platform/readers/glsl_uniforms.h"
#include "platform/readers/vertex_inputs.h"

namespace {

// Parses the text of an effect file into an EffectDescription, builds compiler-ready GLSL from
// that description, and rewrites a compiler's log in terms of the file. Parser walks the lines in
// order: one whose first non-blank character is '@' is a directive, and the others go to the GLSL
// section the last directive opened, if any. Helpers report a problem by throwing ParseError,
// which knows the line but not the file; parseEffect catches it and adds the name, so parsing ends
// at the first problem. The line numbers stored with each section come back out as #line
// directives, which is why mapCompilerLog can copy the compiler's numbers without arithmetic.
struct ParseError {
    int line;
    std::string message;
};

// The result is a view into the caller's text, empty when the text is all white space. The casts
// to unsigned char matter here and below: the cctype functions are undefined for negative values,
// which bytes from 0x80 up can have as plain char.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// The lines are views into text, without their line ends. A final line feed adds no extra line:
// "a\nb\n" gives two lines and "a\n\nb" three. Empty text gives no lines, which parse() reports as
// an empty file.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // With CRLF line ends the '\r' would otherwise stay in the GLSL text.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        // The last line has no line feed after it. Without this break, end + 1 would wrap round to
        // 0, nothing would be removed and the loop would not end.
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The words of a directive line, its trailing "//" comment dropped.
std::vector<std::string_view> words(std::string_view line) {
    // With no "//" found, find gives npos and substr keeps the whole line. The marker counts
    // inside a word too: "cull=none//x" leaves "cull=none".
    line = line.substr(0, line.find("//"));
    std::vector<std::string_view> result;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) {
            ++at;
        }
        std::size_t start = at;
        while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at]))) {
            ++at;
        }
        // Blanks at the end of the line lead here with at == start, which must not add an empty
        // word.
        if (at > start) {
            result.push_back(line.substr(start, at - start));
        }
    }
    return result;
}

// A word of the file as a message shows it: in quotes, and cut short when it runs long.
std::string quoted(std::string_view word) {
    constexpr std::size_t LONGEST = 40;
    if (word.size() <= LONGEST) {
        return "'" + std::string(word) + "'";
    }
    return "'" + std::string(word.substr(0, LONGEST)) + "...'";
}

// Control characters other than white space mean a binary file, not an effect source.
bool isTextByte(unsigned char byte) {
    // Bytes from 0x80 up pass, so UTF-8 text is accepted, for instance in comments. Below 0x20
    // only white space such as tab passes, and 0x7F, the delete character, is refused.
    return byte >= 0x20 ? byte != 0x7F : std::isspace(byte) != 0;
}

bool isIdentifier(std::string_view word) {
    if (word.empty() || std::isdigit(static_cast<unsigned char>(word.front()))) {
        return false;
    }
    return std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// One row of a table that maps a word of the file to its value. A new word needs only a new row:
// choose() then accepts it and lists it in its message.
template <typename Value>
struct Choice {
    std::string_view word;
    Value value;
};

// Searches the table for an exact, case-sensitive match. Taking the array by reference lets the
// compiler deduce both Value and the length N. An unknown word throws with the permitted ones:
// cull=both gives "'both' is not a value of cull (none, cw, ccw)".
template <typename Value, std::size_t N>
Value choose(std::string_view key, std::string_view word, const Choice<Value> (&choices)[N],
             int line) {
    for (const Choice<Value>& choice : choices) {
        if (choice.word == word) {
            return choice.value;
        }
    }
    std::string allowed;
    for (const Choice<Value>& choice : choices) {
        allowed += allowed.empty() ? "" : ", ";
        allowed += choice.word;
    }
    throw ParseError{
        line, quoted(word) + " is not a value of " + std::string(key) + " (" + allowed + ")"};
}

constexpr Choice<bool> ON_OFF[] = {{"on", true}, {"off", false}};
constexpr Choice<CullMode> CULL_MODES[] = {
    {"none", CullMode::None}, {"cw", CullMode::Clockwise}, {"ccw", CullMode::CounterClockwise}};
constexpr Choice<BlendMode> BLEND_MODES[] = {{"off", BlendMode::Off}, {"alpha", BlendMode::Alpha}};
constexpr Choice<TextureFilter> FILTERS[] = {{"point", TextureFilter::Point},
                                             {"linear", TextureFilter::Linear},
                                             {"anisotropic", TextureFilter::Anisotropic}};
// Kept apart from FILTERS because the sets differ: "none" is valid only for mipfilter, and
// "anisotropic" only for minfilter and magfilter.
constexpr Choice<TextureFilter> MIP_FILTERS[] = {{"none", TextureFilter::None},
                                                 {"point", TextureFilter::Point},
                                                 {"linear", TextureFilter::Linear}};
constexpr Choice<TextureAddress> ADDRESSES[] = {{"wrap", TextureAddress::Wrap},
                                                {"mirror", TextureAddress::Mirror},
                                                {"clamp", TextureAddress::Clamp}};
constexpr Choice<int> USAGES[] = {{"position", POSITION_ATTRIBUTE},
                                  {"texcoord0", TEXCOORD0_ATTRIBUTE},
                                  {"normal", NORMAL_ATTRIBUTE},
                                  {"tangent", TANGENT_ATTRIBUTE}};

struct Setting {
    std::string_view key;
    std::string_view value;
};

// Splits at the first '=', so "a=b=c" has the value "b=c". Neither side may be empty. Words are
// already split at white space, so "cull = none" arrives as three words and fails on the first,
// "cull".
Setting splitSetting(std::string_view word, int line) {
    std::size_t equals = word.find('=');
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == word.size()) {
        throw ParseError{line, "expected key=value, found " + quoted(word)};
    }
    return {word.substr(0, equals), word.substr(equals + 1)};
}

// Reads the digits by hand, with 0 doubling as the mark for a bad value, since 0 is out of range
// anyway. "16" goes 1, 16 and is accepted; "4x" falls to 0 and throws; "08" is 8.
int anisotropyLevel(std::string_view value, int line) {
    int level = 0;
    for (char c : value) {
        // Testing level before it is multiplied keeps it from overflowing on a long run of digits:
        // it can reach at most 16 * 10 + 9 = 169. For "170" it is 17 when the last digit comes up,
        // and the value is refused.
        if (!std::isdigit(static_cast<unsigned char>(c)) || level > 16) {
            level = 0;
            break;
        }
        level = level * 10 + (c - '0');
    }
    if (level < 1 || level > 16) {
        throw ParseError{line, "maxanisotropy must be a whole number from 1 to 16"};
    }
    return level;
}

// Editors on some systems start UTF-8 files with a byte-order mark; it is not part of the text.
std::string_view withoutByteOrderMark(std::string_view text) {
    constexpr std::string_view MARK = "\xEF\xBB\xBF";
    return text.starts_with(MARK) ? text.substr(MARK.size()) : text;
}

// Holds the state of one parse. The lines are views, so the text given to the constructor must
// outlive the parser; what goes into the description is copied into strings and does not depend on
// it.
class Parser {
  public:
    explicit Parser(std::string_view text) : lines_(splitLines(withoutByteOrderMark(text))) {}

    EffectDescription parse() {
        if (lines_.empty()) {
            throw ParseError{1, "the file is empty"};
        }
        for (std::size_t index = 0; index < lines_.size(); ++index) {
            // Lines are counted from 1, as editors show them. The cast fits because parseEffect
            // has already limited the text to MAX_EFFECT_SOURCE_BYTES.
            int line = static_cast<int>(index) + 1;
            expectText(lines_[index], line);
            std::string_view content = trimmed(lines_[index]);
            // An '@' at the start of a line is a directive even in the middle of a section, so no
            // line of GLSL, not even one in a block comment, may begin with it.
            if (!content.empty() && content.front() == '@') {
                // Every directive ends the open section, so text after a @pass or @sampler line is
                // refused instead of joining the stage above it. It is also cleared before the
                // directive runs because adding a section may reallocate the vector it points
                // into.
                section_ = nullptr;
                directive(words(content), line);
            } else if (section_ != nullptr) {
                // The line goes in untrimmed, and blank lines go in too, so that the compiler's
                // lines and columns stay those of the file.
                section_->text.append(lines_[index]).append("\n");
            } else if (!content.empty() && !content.starts_with("//")) {
                // Only blank lines and "//" comments may stand outside a section; a block comment
                // there is refused.
                throw ParseError{line,
                                 "text outside a section; GLSL belongs after @common, "
                                 "@vertex or @fragment"};
            }
        }
        // Runs only after the last line, when every stage has been seen.
        checkPassStages();
        if (effect_.techniques.empty()) {
            throw ParseError{static_cast<int>(lines_.size()), "the file declares no @technique"};
        }
        // A member is not moved on return by itself, so std::move saves copying the description.
        // It leaves effect_ emptied: a Parser serves one parse() only.
        return std::move(effect_);
    }

  private:
    // Reports the first byte that isn't text, in hexadecimal. The column counts bytes from 1, so a
    // tab or each byte of a UTF-8 sequence counts as one.
    static void expectText(std::string_view text, int line) {
        auto binary = std::find_if_not(text.begin(), text.end(), [](char c) {
            return isTextByte(static_cast<unsigned char>(c));
        });
        if (binary != text.end()) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*binary));
            throw ParseError{line, "the file is not text: byte " + std::string(byte) +
                                       " in column " + std::to_string(binary - text.begin() + 1)};
        }
    }

    // words[0] always exists: parse() calls this only for content beginning with '@', and cutting
    // a "//" comment can't remove that character. The name must match in full, and in lower case.
    void directive(const std::vector<std::string_view>& words, int line) {
        std::string_view name = words[0];
        if (name == "@input") {
            input(words, line);
        } else if (name == "@sampler") {
            sampler(words, line);
        } else if (name == "@technique") {
            technique(words, line);
        } else if (name == "@pass") {
            pass(words, line);
        } else if (name == "@common") {
            expectWords(words, 1, line);
            // There may be several @common sections; they are kept in file order and each goes
            // into every stage. The text starts on the line after the directive, hence line + 1.
            effect_.commonSections.push_back({"common", line, line + 1, {}});
            section_ = &effect_.commonSections.back();
        } else if (name == "@vertex") {
            stage(effect_.vertexStages, words, line);
        } else if (name == "@fragment") {
            stage(effect_.fragmentStages, words, line);
        } else {
            throw ParseError{line, "unknown directive " + quoted(name)};
        }
    }

    // count includes the directive itself, and the message leaves it out: @technique expects 2
    // words and is said to take 1 argument.
    static void expectWords(const std::vector<std::string_view>& words, std::size_t count,
                            int line) {
        if (words.size() != count) {
            throw ParseError{line, std::string(words[0]) + " takes " + std::to_string(count - 1) +
                                       " argument(s)"};
        }
    }

    static std::string identifier(std::string_view word, int line) {
        if (!isIdentifier(word)) {
            throw ParseError{line, quoted(word) + " is not a name"};
        }
        return std::string(word);
    }

    // A template because inputs, samplers, techniques, passes and sections are unrelated types
    // that share only a name member. Callers run it before adding the new item, which would
    // otherwise match itself.
    template <typename Item>
    static void expectNew(const std::vector<Item>& items, const std::string& name,
                          std::string_view what, int line) {
        for (const Item& item : items) {
            if (item.name == name) {
                throw ParseError{line,
                                 std::string(what) + " " + quoted(name) + " is declared twice"};
            }
        }
    }

    // Takes the usage first and then the name, as in "@input position pos". Both must be unique:
    // two names for one usage would claim the same attribute location.
    void input(const std::vector<std::string_view>& words, int line) {
        expectWords(words, 3, line);
        int location = choose("the vertex input's usage", words[1], USAGES, line);
        std::string name = identifier(words[2], line);
        expectNew(effect_.inputs, name, "input", line);
        for (const EffectInput& existing : effect_.inputs) {
            if (existing.location == location) {
                throw ParseError{line, "usage " + quoted(words[1]) + " has two inputs"};
            }
        }
        effect_.inputs.push_back({location, name});
    }

    // States left out keep the defaults of EffectSampler, and one given twice takes the later
    // value. The states are not checked against each other: maxanisotropy is stored whatever the
    // filters are.
    void sampler(const std::vector<std::string_view>& words, int line) {
        if (words.size() < 2) {
            throw ParseError{line, "@sampler needs the sampler's name"};
        }
        EffectSampler sampler;
        sampler.name = identifier(words[1], line);
        expectNew(effect_.samplers, sampler.name, "sampler", line);
        for (std::size_t i = 2; i < words.size(); ++i) {
            Setting setting = splitSetting(words[i], line);
            if (setting.key == "minfilter") {
                sampler.minFilter = choose(setting.key, setting.value, FILTERS, line);
            } else if (setting.key == "magfilter") {
                sampler.magFilter = choose(setting.key, setting.value, FILTERS, line);
            } else if (setting.key == "mipfilter") {
                sampler.mipFilter = choose(setting.key, setting.value, MIP_FILTERS, line);
            } else if (setting.key == "maxanisotropy") {
                sampler.maxAnisotropy = anisotropyLevel(setting.value, line);
            } else if (setting.key == "addressu") {
                sampler.addressU = choose(setting.key, setting.value, ADDRESSES, line);
            } else if (setting.key == "addressv") {
                sampler.addressV = choose(setting.key, setting.value, ADDRESSES, line);
            } else {
                throw ParseError{line, "unknown sampler state " + quoted(setting.key)};
            }
        }
        effect_.samplers.push_back(sampler);
    }

    void technique(const std::vector<std::string_view>& words, int line) {
        expectWords(words, 2, line);
        std::string name = identifier(words[1], line);
        expectNew(effect_.techniques, name, "technique", line);
        effect_.techniques.push_back({name, {}});
    }

    // A pass belongs to the technique declared last before it, so the order of directives matters
    // here. Its settings may come in any order, and render states not named stay empty.
    void pass(const std::vector<std::string_view>& words, int line) {
        if (effect_.techniques.empty()) {
            throw ParseError{line, "@pass before any @technique"};
        }
        if (words.size() < 2) {
            throw ParseError{line, "@pass needs the pass's name"};
        }
        EffectPass pass;
        pass.name = identifier(words[1], line);
        pass.line = line;
        // Only the current technique is searched, so two techniques may each have a pass of the
        // same name.
        expectNew(effect_.techniques.back().passes, pass.name, "pass", line);
        for (std::size_t i = 2; i < words.size(); ++i) {
            Setting setting = splitSetting(words[i], line);
            if (setting.key == "vertex") {
                pass.vertexStage = identifier(setting.value, line);
            } else if (setting.key == "fragment") {
                pass.fragmentStage = identifier(setting.value, line);
            } else if (setting.key == "cull") {
                pass.cull = choose(setting.key, setting.value, CULL_MODES, line);
            } else if (setting.key == "depthtest") {
                pass.depthTest = choose(setting.key, setting.value, ON_OFF, line);
            } else if (setting.key == "depthwrite") {
                pass.depthWrite = choose(setting.key, setting.value, ON_OFF, line);
            } else if (setting.key == "blend") {
                pass.blend = choose(setting.key, setting.value, BLEND_MODES, line);
            } else {
                throw ParseError{line, "unknown pass state " + quoted(setting.key)};
            }
        }
        // Both stages are required. An empty name can only mean that the setting was left out,
        // since identifier() refuses empty words.
        if (pass.vertexStage.empty() || pass.fragmentStage.empty()) {
            throw ParseError{line, "a pass names its vertex=... and fragment=... stages"};
        }
        effect_.techniques.back().passes.push_back(pass);
    }

    // Opens a section in the given list. Vertex and fragment stages are separate lists, so one
    // name may be used once in each.
    void stage(std::vector<EffectSection>& stages, const std::vector<std::string_view>& words,
               int line) {
        expectWords(words, 2, line);
        std::string name = identifier(words[1], line);
        // Dropping the '@' of the directive gives the kind for the message, such as "vertex
        // stage".
        expectNew(stages, name, std::string(words[0].substr(1)) + " stage", line);
        stages.push_back({name, line, line + 1, {}});
        section_ = &stages.back();
    }

    // Stages may come after the passes that use them, so they are checked at the end.
    void checkPassStages() const {
        // The line stored with the pass makes the message point at the @pass that names the
        // missing stage, not at the end of the file.
        for (const EffectTechnique& technique : effect_.techniques) {
            for (const EffectPass& pass : technique.passes) {
                expectStage(effect_.vertexStages, pass.vertexStage, "vertex", pass.line);
                expectStage(effect_.fragmentStages, pass.fragmentStage, "fragment", pass.line);
            }
        }
    }

    static void expectStage(const std::vector<EffectSection>& stages, const std::string& name,
                            std::string_view kind, int line) {
        for (const EffectSection& stage : stages) {
            if (stage.name == name) {
                return;
            }
        }
        throw ParseError{line, "no @" + std::string(kind) + " stage named " + quoted(name)};
    }

    std::vector<std::string_view> lines_;
    EffectDescription effect_;
    // The GLSL section that text lines go to; sections live in vectors that only grow at
    // directives, which also reset this.
    EffectSection* section_ = nullptr;
};

std::string located(std::string_view fileName, int line, std::string_view message) {
    return std::string(fileName) + "(" + std::to_string(line) + "): " + std::string(message);
}

// The members are views into the log line they were read from and are valid only as long as it is.
struct LogLocation {
    std::string_view line;
    std::string_view column;  // empty when the compiler gives none
    std::string_view message;
};

// Changes text only when the prefix is there, so that callers can try one prefix after another
// with ||.
bool skip(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

// Removes the leading digits and returns them as text; an empty result means there were none.
// Nothing is converted to a number, so no length can overflow.
std::string_view skipDigits(std::string_view& text) {
    std::size_t count = 0;
    while (count < text.size() && std::isdigit(static_cast<unsigned char>(text[count]))) {
        ++count;
    }
    std::string_view digits = text.substr(0, count);
    text.remove_prefix(count);
    return digits;
}

void skipSpaces(std::string_view& text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
}

// The source location at the start of a compiler's log line: Mesa writes "0:12(5): error:
// ...", others "0(12) : error ..." or "ERROR: 0:12: ...". Read by hand, in one pass, since a
// log line may be as long as the source line it quotes.
std::optional<LogLocation> logLocation(std::string_view text) {
    skipSpaces(text);
    if (skip(text, "ERROR:")) {
        skipSpaces(text);
    }
    // The first number is the source string's, which appendSection sets to 0. It must be there but
    // is not kept; the ':' or '(' after it leads to the line number.
    if (skipDigits(text).empty() || (!skip(text, ":") && !skip(text, "("))) {
        return std::nullopt;
    }
    LogLocation location;
    location.line = skipDigits(text);
    if (location.line.empty()) {
        return std::nullopt;
    }
    // Closes the form "0(12)". The result is ignored because the form "0:12" has no parenthesis
    // here.
    skip(text, ")");
    // The column is tried on a copy, and text moves on only when "(", digits and ")" are all
    // there. For "0:12(5): error: x" this gives column 5; for "0:12: x" text stays at the colon.
    std::string_view rest = text;
    if (skip(rest, "(")) {
        std::string_view column = skipDigits(rest);
        if (!column.empty() && skip(rest, ")")) {
            location.column = column;
            text = rest;
        }
    }
    skipSpaces(text);
    // Without this colon the line only resembles a location, and the caller treats it as plain
    // text.
    if (!skip(text, ":")) {
        return std::nullopt;
    }
    skipSpaces(text);
    location.message = text;
    return location;
}

void appendSection(std::string& source, const EffectSection& section) {
    source += "#line " + std::to_string(section.firstTextLine) + " 0\n";
    source += section.text;
}

}  // namespace

// *error is written only on failure, and must then point to a string. Only ParseError is turned
// into a message; other exceptions, such as running out of memory, pass through to the caller.
std::optional<EffectDescription> parseEffect(std::string_view text, std::string_view fileName,
                                             std::string* error) {
    try {
        // Checked before Parser splits the text, so an oversized file costs no work. A text of
        // exactly the limit is still accepted.
        if (text.size() > MAX_EFFECT_SOURCE_BYTES) {
            throw ParseError{1, "the file is larger than " +
                                    std::to_string(MAX_EFFECT_SOURCE_BYTES >> 20) +
                                    " MiB, too large for an effect source"};
        }
        return Parser(text).parse();
    } catch (const ParseError& problem) {
        *error = errorLine(fileName, problem.line, problem.message);
        return std::nullopt;
    }
}

std::string errorLine(std::string_view fileName, int line, std::string_view problem) {
    return located(fileName, line, "error: " + std::string(problem)) + "\n";
}

// The common sections come first because GLSL needs a declaration before its use, and the stage
// may use what they declare.
static void appendSections(std::string& source, const EffectDescription& effect,
                           const EffectSection& stage) {
    for (const EffectSection& common : effect.commonSections) {
        appendSection(source, common);
    }
    appendSection(source, stage);
}

// The preamble has to lead: #version may be preceded only by white space and comments.
std::string stageSource(const EffectDescription& effect, const EffectSection& stage) {
    std::string source = GLSL_PREAMBLE;
    appendSections(source, effect, stage);
    return source;
}

std::string esStageSource(const EffectDescription& effect, const EffectSection& stage,
                          ShaderStage kind) {
    std::string source = GLSL_ES_PREAMBLE;
    // Fragment stages write no clip position, so the ES preamble is all they need.
    if (kind == ShaderStage::Fragment) {
        appendSections(source, effect, stage);
        return source;
    }
    // The stage's own main runs first under another name; the depth is remapped after it.
    source += "#define main effectStageMain\n";
    appendSections(source, effect, stage);
    // The #undef must come before the new main, which the macro would otherwise rename as well.
    // Since the stage's own main is now an ordinary function, an early return in it still reaches
    // the remapping. After division by w the depth becomes 2 * (z / w) - 1: z = 0 gives -1, z = w
    // gives 1, and z = 1 with w = 2 gives 0.
    source +=
        "\n#undef main\n"
        "void main() {\n"
        "    effectStageMain();\n"
        "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n"
        "}\n";
    return source;
}

// For a file "a.fx" the log line "0:12(5): error: x" becomes "a.fx(12,5): error: x"; without a
// column it would begin "a.fx(12): ". Blank lines are dropped, and an empty log gives an empty
// string.
std::string mapCompilerLog(std::string_view log, std::string_view fileName, int fallbackLine) {
    std::string mapped;
    for (std::string_view line : splitLines(log)) {
        if (trimmed(line).empty()) {
            continue;
        }
        if (std::optional<LogLocation> location = logLocation(line)) {
            mapped += std::string(fileName) + "(" + std::string(location->line);
            if (!location->column.empty()) {
                mapped += "," + std::string(location->column);
            }
            mapped += "): " + std::string(location->message);
        } else {
            mapped += located(fileName, fallbackLine, trimmed(line));
        }
        mapped += "\n";
    }
    return mapped;
}

// Gathers views of the section texts, which effect keeps alive during the call, and hands them to
// the overload that takes a list of texts. All stages are included, even those no pass uses. The
// std::less<> of the result allows lookup by string_view without building a string.
std::set<std::string, std::less<>> declaredUniforms(const EffectDescription& effect) {
    std::vector<std::string_view> texts;
    for (const auto* sections :
         {&effect.commonSections, &effect.vertexStages, &effect.fragmentStages}) {
        for (const EffectSection& section : *sections) {
            texts.push_back(section.text);
        }
    }
    return declaredUniforms(texts);
}
