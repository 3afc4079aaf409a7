// SPDX-License-Identifier: Zlib
// The page loads every file the program reads into the root of its own file system, which is
// the working folder where bare names are opened: there is no other folder to search, and a
// page takes no command line that could name one.

#include "platform/files.h"

void setDataFolder(const char*) {}

// The page has its files in memory: there is no reading to hide.
void readTextureAhead(const char*) {}
