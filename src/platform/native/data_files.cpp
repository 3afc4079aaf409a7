// SPDX-License-Identifier: Zlib
#include "platform/native/data_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// The folder set by setDataFolder; the only state of the search.
std::string chosenDataFolder;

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

void listFoldersSearched(const char* name, const std::vector<fs::path>& folders) {
    std::error_code error;
    const fs::path workingFolder = fs::current_path(error);
    std::string text = std::string("Looked for ") + name + " in:\n";
    for (const fs::path& folder : folders) {
        text += "  " + (folder.empty() ? workingFolder : folder).string() + "\n";
    }
    std::fputs(text.c_str(), stderr);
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

// A name containing a slash is returned as given, without checking that it exists.
std::optional<std::string> findDataFile(const char* name) {
    if (std::string_view(name).find('/') != std::string_view::npos) {
        return name;
    }
    for (const fs::path& folder : dataFolders(currentDataFolderSources())) {
        const fs::path candidate = folder.empty() ? fs::path(name) : folder / name;
        std::error_code error;
        if (fs::exists(candidate, error)) {
            return candidate.string();
        }
    }
    return std::nullopt;
}

// On failure the bare name comes back, so the caller always has a path to try.
std::string locateDataFile(const char* name) {
    if (std::optional<std::string> found = findDataFile(name)) {
        return *found;
    }
    listFoldersSearched(name, dataFolders(currentDataFolderSources()));
    return name;
}

std::string dataFileReason(const char* name, const std::string& located,
                           const std::string& reason) {
    const bool bare = std::string_view(name).find('/') == std::string_view::npos;
    std::error_code error;
    // A bare name comes back unchanged both when the file is in the working folder and when it was
    // found nowhere; the existence check tells the two apart.
    if (bare && located == name && !fs::exists(located, error)) {
        return "found in none of the folders searched, listed above";
    }
    return reason;
}
