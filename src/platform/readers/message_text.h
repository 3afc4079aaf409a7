// SPDX-License-Identifier: Zlib
#pragma once

// Long texts shortened for a message box, which shows them whole on no screen, and for stderr,
// which a flood of errors would bury: a compiler log of thousands of errors keeps its first
// lines and says how many more there are.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t MESSAGE_BOX_LINES = 20;
inline constexpr std::size_t MESSAGE_BOX_LINE_BYTES = 300;

// How many of a compiler's errors stderr shows.
inline constexpr std::size_t STDERR_ERROR_LINES = 20;

// The text with at most maxLines lines, each cut to maxLineBytes bytes (and "..."), and, when
// lines were left out, a last line "and N more errors" ("lines" when not all were errors).
std::string shortenedMessage(std::string_view text, std::size_t maxLines = MESSAGE_BOX_LINES,
                             std::size_t maxLineBytes = MESSAGE_BOX_LINE_BYTES);
// The text up to its maxErrors-th line that tells of an error, lines whole, and when more
// follow, a last line "and N more errors" as above: for a log, which may show long lines but
// should not be flooded.
std::string boundedErrorLog(std::string_view text, std::size_t maxErrors = STDERR_ERROR_LINES);
