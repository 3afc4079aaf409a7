// SPDX-License-Identifier: Zlib
#include "platform/native/data_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* DATA_SUBFOLDER = "vantorel";
// Stands in when XDG_DATA_DIRS is unset or empty; it is split at its colons like the variable
// itself.
constexpr const char* DEFAULT_DATA_DIRS = "/usr/local/share:/usr/share";
// Where an icon theme keeps the program's icon at the size window managers show most.
constexpr const char* PROGRAM_ICON = "icons/hicolor/48x48/apps/vantorel.png";

// The folder set by setDataFolder.
std::string chosenDataFolder;

// What the search saw of a name it found in no folder: where it looked, and each place where
// it could not tell whether the file is there, with why.
struct FailedSearch {
    std::string name;
    std::vector<fs::path> folders;
    std::vector<std::string> obstacles;
};

// The start-up's failed searches, and whether a data file failed at all, for the next
// message box; on the main thread only.
std::vector<FailedSearch> failedSearches;
bool dataFileFailed = false;

// An unset variable and an empty one both come back as an empty string, so callers test only for
// empty.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The base directory variables hold absolute paths only; anything else is ignored.
bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// Keeps empty entries between colons but adds none for a trailing one: "/a::/b:" gives "/a", ""
// and "/b". shareFolders drops the empty ones, since they are not absolute.
std::vector<std::string> splitFolderList(std::string_view list) {
    std::vector<std::string> folders;
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        folders.emplace_back(list.substr(0, colon));
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return folders;
}

// Folders are searched in list order, so a repeat keeps its first, higher place. Only the path
// text is compared: "/usr/share/../share" matches "/usr/share", but a symbolic link to it does
// not.
void addFolder(std::vector<fs::path>& folders, const fs::path& folder) {
    const fs::path normal = folder.lexically_normal();
    if (std::find(folders.begin(), folders.end(), normal) == folders.end()) {
        folders.push_back(normal);
    }
}

// A relative XDG_DATA_HOME counts as unset and falls through to HOME; the result is empty when
// neither is absolute.
fs::path dataHome(const DataFolderSources& sources) {
    if (isAbsolute(sources.dataHome)) {
        return sources.dataHome;
    }
    if (isAbsolute(sources.home)) {
        return fs::path(sources.home) / ".local/share";
    }
    return {};
}

fs::path shownFolder(const fs::path& folder) {
    std::error_code error;
    return folder.empty() ? fs::current_path(error) : folder;
}

std::string foldersText(const FailedSearch& search) {
    std::string text = "Looked for " + search.name + " in:\n";
    for (const fs::path& folder : search.folders) {
        text += "  " + shownFolder(folder).string() + "\n";
    }
    return text;
}

// Why stat could not tell whether the candidate is there. Only folders on its path need a
// permission for that, so a refusal is the folder's when the folder itself can be looked at.
std::string obstacle(const fs::path& folder, const fs::path& candidate, int error) {
    const std::string shown =
        (folder.empty() ? shownFolder(folder) / candidate : candidate).string();
    switch (error) {
        case ELOOP:
            return shown + ": a loop of symbolic links";
        case EACCES:
        case EPERM: {
            struct stat status = {};
            const std::string place = shownFolder(folder).string();
            return ::stat(place.c_str(), &status) == 0
                       ? place + ": permission denied to look into the folder"
                       : place + ": permission denied on the way to the folder";
        }
        default:
            return shown + ": " + std::strerror(error);
    }
}

struct Search {
    std::optional<fs::path> found;
    FailedSearch seen;
};

// The first folder that has the name. A folder where it is not (no such file, or a part of the
// path that is no folder) is passed over; one where stat fails otherwise is passed over too,
// since a later folder may have the file, but noted.
Search search(const char* name) {
    Search result;
    result.seen.name = name;
    result.seen.folders = dataFolders(currentDataFolderSources());
    for (const fs::path& folder : result.seen.folders) {
        const fs::path candidate = folder.empty() ? fs::path(name) : folder / name;
        struct stat status = {};
        if (::stat(candidate.c_str(), &status) == 0) {
            result.found = candidate;
            return result;
        }
        if (errno != ENOENT && errno != ENOTDIR) {
            result.seen.obstacles.push_back(obstacle(folder, candidate, errno));
        }
    }
    return result;
}

}  // namespace

// Null or an empty string clears the choice and brings back the full search.
void setDataFolder(const char* folder) {
    chosenDataFolder = folder ? folder : "";
}

// Read afresh on each call, so a changed variable or setDataFolder takes effect at the next
// search. If the link cannot be read, the executable stays empty and shareFolders skips its
// folder.
DataFolderSources currentDataFolderSources() {
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return {
        .chosenFolder = chosenDataFolder,
        .environmentFolder = environment("VANTOREL_DATA_DIR"),
        .executable = error ? fs::path() : executable,
        .dataHome = environment("XDG_DATA_HOME"),
        .home = environment("HOME"),
        .dataDirs = environment("XDG_DATA_DIRS"),
    };
}

std::vector<fs::path> shareFolders(const DataFolderSources& sources) {
    std::vector<fs::path> folders;
    if (sources.executable.has_parent_path()) {
        // Normalising first resolves any ".." parts, so parent_path then drops a real last
        // component.
        addFolder(folders, (sources.executable.parent_path() / VANTOREL_DATA_FROM_BIN)
                               .lexically_normal()
                               .parent_path());
    }
    if (const fs::path home = dataHome(sources); !home.empty()) {
        addFolder(folders, home);
    }
    const std::string dataDirs = sources.dataDirs.empty() ? DEFAULT_DATA_DIRS : sources.dataDirs;
    for (const std::string& folder : splitFolderList(dataDirs)) {
        if (isAbsolute(folder)) {
            addFolder(folders, folder);
        }
    }
    return folders;
}

// A chosen folder, or else the environment's, replaces the whole list, so nothing is looked for
// elsewhere, even if it does not exist.
std::vector<fs::path> dataFolders(const DataFolderSources& sources) {
    if (!sources.chosenFolder.empty()) {
        return {sources.chosenFolder};
    }
    if (!sources.environmentFolder.empty()) {
        return {sources.environmentFolder};
    }
    // The empty path stands for the working folder, which is searched first.
    std::vector<fs::path> folders = {fs::path()};
    for (const fs::path& share : shareFolders(sources)) {
        addFolder(folders, share / DATA_SUBFOLDER);
    }
    return folders;
}

std::optional<fs::path> findProgramIcon() {
    for (const fs::path& share : shareFolders(currentDataFolderSources())) {
        const fs::path icon = share / PROGRAM_ICON;
        std::error_code error;
        // With the error code, a folder that cannot be examined is passed over instead of
        // throwing.
        if (fs::is_regular_file(icon, error)) {
            return icon;
        }
    }
    return std::nullopt;
}

std::optional<std::string> findDataFile(const char* name) {
    if (std::string_view(name).find('/') != std::string_view::npos) {
        return name;
    }
    if (std::optional<fs::path> found = search(name).found) {
        return found->string();
    }
    return std::nullopt;
}

std::string locateDataFile(const char* name) {
    if (std::string_view(name).find('/') != std::string_view::npos) {
        return name;
    }
    Search result = search(name);
    // A search that failed before no longer says why a file found now cannot be read.
    std::erase_if(failedSearches,
                  [name](const FailedSearch& failed) { return failed.name == name; });
    if (result.found) {
        return result.found->string();
    }
    std::fputs(foldersText(result.seen).c_str(), stderr);
    failedSearches.push_back(std::move(result.seen));
    return name;
}

std::string dataFileReason(const char* name, const std::string& located,
                           const std::string& reason) {
    dataFileFailed = true;
    const bool bare = std::string_view(name).find('/') == std::string_view::npos;
    const auto failed =
        std::find_if(failedSearches.begin(), failedSearches.end(),
                     [name](const FailedSearch& search) { return search.name == name; });
    if (!bare || located != name || failed == failedSearches.end()) {
        return reason;
    }
    if (failed->obstacles.empty()) {
        return "found in none of the folders searched, listed above";
    }
    std::string text;
    for (const std::string& seen : failed->obstacles) {
        text += (text.empty() ? "" : "; ") + seen;
    }
    return text + ", and no other folder searched, listed above, has it";
}

std::string failedSearchesText() {
    std::string text;
    for (const FailedSearch& search : failedSearches) {
        text += foldersText(search);
    }
    return text;
}

bool dataFilesFailed() {
    return dataFileFailed;
}

void forgetDataFileFailures() {
    failedSearches.clear();
    dataFileFailed = false;
}
