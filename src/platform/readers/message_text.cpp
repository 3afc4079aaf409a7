// SPDX-License-Identifier: Zlib
#include "platform/readers/message_text.h"

namespace {

// Shortens a text in one pass: lines within the limit are copied, cut by bytes where too long, and
// later ones are only counted, together with how many of them contain "error", so that the closing
// line can say what was left out. The match is case-sensitive and looks anywhere in the line, so
// "0 errors" counts and "Error" does not.
bool isErrorLine(std::string_view line) {
    return line.find("error") != std::string_view::npos;
}

}  // namespace

std::string shortenedMessage(std::string_view text, std::size_t maxLines,
                             std::size_t maxLineBytes) {
    std::string shown;
    std::size_t lines = 0;
    std::size_t leftOut = 0;
    std::size_t errorsLeftOut = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The line break itself is dropped here, so a text ending in one has no empty last line:
        // "a\n" counts as one line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (lines == maxLines) {
            ++leftOut;
            errorsLeftOut += isErrorLine(line) ? 1 : 0;
            continue;
        }
        ++lines;
        if (line.size() > maxLineBytes) {
            shown.append(line.substr(0, maxLineBytes)).append("...");
        } else {
            shown.append(line);
        }
        if (end != std::string_view::npos) {
            shown += '\n';
        }
    }
    if (leftOut > 0) {
        // A single left-out line without "error" changes the wording: 3 left out, 2 of them
        // errors, gives "and 3 more lines".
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
