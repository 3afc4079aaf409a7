// SPDX-License-Identifier: Zlib
// A journal's bytes through the scan a replay starts with, and, when the scan finds them whole,
// through the decoder again as the replay reads them: both must agree on where the replay
// stops and how many passes it plays.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/journal/journal_format.h"

namespace {

// Reads the records up to the usable end the scan found and counts the pass marks.
std::uint64_t passesUpTo(const std::string& bytes, std::uint64_t usableEnd) {
    std::istringstream in(bytes);
    journal::Decoder decoder(in);
    std::string problem;
    if (!decoder.readHeader(problem)) {
        __builtin_trap();
    }
    std::uint64_t passes = 0;
    journal::Event event;
    while (decoder.offset() < usableEnd) {
        if (!decoder.next(event, problem)) {
            __builtin_trap();  // the scan read these records well
        }
        passes += event.kind == journal::Kind::passEnd ? 1 : 0;
    }
    if (decoder.offset() != usableEnd) {
        __builtin_trap();
    }
    return passes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    const journal::Scan found = journal::scan(in);
    if (!found.valid) {
        // One line for the user, and something on it.
        if (found.problem.empty() || found.problem.find('\n') != std::string::npos) {
            __builtin_trap();
        }
        return 0;
    }
    if (!found.problem.empty() || found.usableEnd < journal::HEADER_SIZE ||
        found.usableEnd > size) {
        __builtin_trap();
    }
    if (passesUpTo(bytes, found.usableEnd) != found.passes) {
        __builtin_trap();
    }
    return 0;
}
