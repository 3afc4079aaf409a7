// SPDX-License-Identifier: Zlib
#pragma once

// Long texts shortened for a message box, which shows them whole on no screen: a compiler log
// of thousands of errors keeps its first lines and says how many more there are.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t MESSAGE_BOX_LINES = 20;
inline constexpr std::size_t MESSAGE_BOX_LINE_BYTES = 300;

// The text with at most maxLines lines, each cut to maxLineBytes bytes (and "..."), and, when
// lines were left out, a last line "and N more errors" ("lines" when not all were errors).
std::string shortenedMessage(std::string_view text, std::size_t maxLines = MESSAGE_BOX_LINES,
                             std::size_t maxLineBytes = MESSAGE_BOX_LINE_BYTES);
