// SPDX-License-Identifier: Zlib
#pragma once

#include <string>

// Where the files that the utility library reads by a bare name (textures and effects) are
// found. A bare name is looked for in the working folder first, then in the data folder of
// the installed program (share/vantorel beside its bin folder), then in vantorel under
// $XDG_DATA_HOME (default ~/.local/share) and under each of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share). VANTOREL_DATA_DIR, and a folder set here before it, replace
// the search with that one folder. A name found nowhere is opened as given, so the load
// fails as it always has, and the folders searched are listed on stderr. Names with a folder
// in them are opened as given.

// An empty folder leaves the search as described.
void setDataFolder(const char* folder);

// Starts reading a texture file that D3DXCreateTextureFromFileA will soon be asked for, on a
// thread of its own, so that the file is decoded beside what the caller does meanwhile; the
// first D3DXCreateTextureFromFileA of the same name then takes the image, waiting for it if
// it is not ready. That call reports what it always does: a file that cannot be read ahead is
// read by the call itself, which says why it fails. Where no thread can be started, or the
// backend reads its files otherwise, nothing is read ahead.
void readTextureAhead(const char* fileName);

// Files the program keeps from one run to the next (its settings). Where the backend's files
// last only as long as the run (the page's, in memory), it keeps a copy of each such file
// elsewhere (the page's localStorage): restoreKeptFile puts the copy at path before the
// program reads the file, and keepFile takes a copy of the file at path after the program has
// replaced it, returning why it could not, or nothing. Where files last, both do nothing.
void restoreKeptFile(const char* path);
std::string keepFile(const char* path);
