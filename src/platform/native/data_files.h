// SPDX-License-Identifier: Zlib
#pragma once

// The search for the files the utility library reads by bare name (see platform/files.h).
// Native-internal: app code never includes this.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the search is made of; each text empty when not set.
struct DataFolderSources {
    std::string chosenFolder;          // setDataFolder
    std::string environmentFolder;     // VANTOREL_DATA_DIR
    std::filesystem::path executable;  // the running program, empty when unknown
    std::string dataHome;              // XDG_DATA_HOME
    std::string home;                  // HOME
    std::string dataDirs;              // XDG_DATA_DIRS
};

// The sources as this process has them now.
DataFolderSources currentDataFolderSources();

// The share folders of the install (beside its bin folder), of the user and of the system,
// in the order they are searched, without repeats.
std::vector<std::filesystem::path> shareFolders(const DataFolderSources& sources);

// The folders to look in, in order, without repeats; an empty path is the working folder.
std::vector<std::filesystem::path> dataFolders(const DataFolderSources& sources);

// The program's icon from the first share folder's icon theme that has it.
std::optional<std::filesystem::path> findProgramIcon();

// The path to open for a name the app passes; see platform/files.h.
std::string locateDataFile(const char* name);
// The same path where the search finds one, without a word on stderr; nothing where it finds
// none.
std::optional<std::string> findDataFile(const char* name);

// Why a file the search gave could not be read, for stderr: a bare name found in no folder is
// said to be so (the search lists the folders as it ends), with what kept the search from
// looking in a folder (a loop of symbolic links, a folder it may not look into); any other
// reason stands as it is. Also keeps, for dataFilesFailed, that a data file failed.
std::string dataFileReason(const char* name, const std::string& located, const std::string& reason);

// What to do about a data file that is missing or cannot be used.
inline constexpr const char* DATA_FILE_REMEDY =
    "Name the folder that holds the textures and the effect with --data-dir=FOLDER, or "
    "reinstall Vantorel.";

// The folders searched for each name found in none of them, as stderr listed them, for a
// message box, which is all a program started from a menu shows.
std::string failedSearchesText();
// Whether a data file failed (dataFileReason was asked) since forgetDataFileFailures.
bool dataFilesFailed();
void forgetDataFileFailures();
