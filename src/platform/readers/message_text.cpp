// SPDX-License-Identifier: Zlib
#include "platform/readers/message_text.h"

#include <functional>

namespace {

// Shortens a text in one loop shared by both public functions, each steering it with its own
// counting predicate. Once the predicate refuses a line, that line and all after it are only
// counted for the closing summary. An error line is one containing "error" in lower case, so "0
// errors" counts too.
bool isErrorLine(std::string_view line) {
    return line.find("error") != std::string_view::npos;
}

// The text's lines, each cut to maxLineBytes, as long as fits takes them (it is asked about
// each line in turn until it first refuses one); the lines from there on are counted.
std::string shortened(std::string_view text, std::size_t maxLineBytes,
                      const std::function<bool(std::string_view line)>& fits) {
    std::string shown;
    bool full = false;
    std::size_t leftOut = 0;
    std::size_t errorsLeftOut = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A final line feed leaves nothing behind, so "a\n" is one line, not two.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        full = full || !fits(line);
        if (full) {
            ++leftOut;
            errorsLeftOut += isErrorLine(line) ? 1 : 0;
            continue;
        }
        if (line.size() > maxLineBytes) {
            shown.append(line.substr(0, maxLineBytes)).append("...");
        } else {
            shown.append(line);
        }
        // Only a line that had a feed gets one back, so a text that fits whole comes out
        // unchanged.
        if (end != std::string_view::npos) {
            shown += '\n';
        }
    }
    if (leftOut > 0) {
        bool allErrors = errorsLeftOut == leftOut;
        const char* what =
            allErrors ? (leftOut == 1 ? "error" : "errors") : (leftOut == 1 ? "line" : "lines");
        if (!shown.empty() && shown.back() != '\n') {
            shown += '\n';
        }
        shown += "and " + std::to_string(leftOut) + " more " + what;
    }
    return shown;
}

}  // namespace

std::string shortenedMessage(std::string_view text, std::size_t maxLines,
                             std::size_t maxLineBytes) {
    std::size_t lines = 0;
    return shortened(text, maxLineBytes, [&](std::string_view) { return lines++ < maxLines; });
}

std::string boundedErrorLog(std::string_view text, std::size_t maxErrors) {
    std::size_t errors = 0;
    return shortened(text, std::string_view::npos, [&](std::string_view line) {
        // Other lines pass without touching the count: with maxErrors 2, the third error line is
        // the first refused.
        return !isErrorLine(line) || errors++ < maxErrors;
    });
}
