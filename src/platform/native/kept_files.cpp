// SPDX-License-Identifier: Zlib
// The desktop's files outlast the run: the file itself is the copy kept.

#include "platform/files.h"

void restoreKeptFile(const char*) {}

std::string keepFile(const char*) {
    return {};
}
