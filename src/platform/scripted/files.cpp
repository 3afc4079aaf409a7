// SPDX-License-Identifier: Zlib
// The data folder the program sets, recorded.

#include "platform/files.h"
#include "platform/scripted/record.h"

using namespace scripted;

void setDataFolder(const char* folder) {
    record("setDataFolder", {str(folder)});
}
