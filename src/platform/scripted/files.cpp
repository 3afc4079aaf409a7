// SPDX-License-Identifier: Zlib
// The data folder the program sets and the textures it reads ahead, recorded.

#include "platform/files.h"
#include "platform/scripted/record.h"

using namespace scripted;

void setDataFolder(const char* folder) {
    record("setDataFolder", {str(folder)});
}

void readTextureAhead(const char* fileName) {
    record("readTextureAhead", {str(fileName)});
}

// The tests' files are real files that outlast the run, as the desktop's do.
void restoreKeptFile(const char*) {}

std::string keepFile(const char*) {
    return {};
}
