// SPDX-License-Identifier: Zlib
#include "platform/readers/glsl_tokens.h"

#include <cctype>

// Walks the text once, left to right; each pass skips white space or a comment or cuts one token,
// so the views keep the text's order.
std::vector<std::string_view> glslTokens(std::string_view text) {
    std::vector<std::string_view> found;
    std::size_t at = 0;
    const auto word = [&text](std::size_t i) {
        const auto c = static_cast<unsigned char>(text[i]);
        return std::isalnum(c) || c == '_';
    };
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (std::isspace(c)) {
            ++at;
        } else if (text.compare(at, 2, "//") == 0) {
            // Without a line feed this is npos, which ends the loop.
            at = text.find('\n', at);
        } else if (text.compare(at, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", at + 2);
            at = end == std::string_view::npos ? end : end + 2;
        } else if (word(at)) {
            const std::size_t start = at;
            while (at < text.size() && word(at)) {
                ++at;
            }
            found.push_back(text.substr(start, at - start));
        } else {
            found.push_back(text.substr(at++, 1));
        }
    }
    return found;
}
