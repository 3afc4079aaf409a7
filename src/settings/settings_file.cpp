// SPDX-License-Identifier: Zlib
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Finds, reads and replaces the settings file with POSIX calls, and reports failed calls as text
// for the caller to show. settingsFilePath builds a path from the two folders it is given, and
// readSettingsFile and writeSettingsFile take a path as an argument, so the three share no state.
// Writing makes the folders, fills a temporary file and renames it, in that order; an empty string
// back means that it worked.
constexpr const char* FILE_UNDER_CONFIG = "/vantorel/settings.ini";
constexpr mode_t PRIVATE_FOLDER = 0700;

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string reasonOf(int error) {
    return std::strerror(error);
}

// Makes every missing folder of the path's parent, as mkdir -p would.
std::string makeParentFolders(const std::string& path) {
    // Starts at 1 so that the leading slash does not give an empty folder name. For
    // /a/b/settings.ini it makes /a, then /a/b; the last name has no slash after it and is left to
    // be a file.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        // EEXIST is the usual case. It also comes when an ordinary file has that name, and then
        // the next step inside it fails with ENOTDIR.
        if (mkdir(folder.c_str(), PRIVATE_FOLDER) != 0 && errno != EEXIST) {
            return "cannot make the folder " + folder + ": " + reasonOf(errno);
        }
    }
    return {};
}

bool writeAll(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        // write may take fewer bytes than it is offered, so each pass goes on from the first byte
        // not yet taken.
        const ssize_t n = write(descriptor, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as a failure too, or the loop could spin without getting on.
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string settingsFilePath(const char* xdgConfigHome, const char* home) {
    if (isAbsolute(xdgConfigHome)) {
        return std::string(xdgConfigHome) + FILE_UNDER_CONFIG;
    }
    if (isAbsolute(home)) {
        return std::string(home) + "/.config" + FILE_UNDER_CONFIG;
    }
    return {};
}

SettingsFileText readSettingsFile(const std::string& path) {
    SettingsFileText result;
    // Not blocking, so that a FIFO put in its place is refused below instead of waited on.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        // ENOENT and ENOTDIR both mean that there is no such file, which is no problem. With
        // another error, such as EACCES, the file counts as found and gets a reason.
        result.found = errno != ENOENT && errno != ENOTDIR;
        result.problem = result.found ? "cannot be read: " + reasonOf(errno) : "";
        return result;
    }
    result.found = true;
    struct stat status = {};
    // Asks about the open descriptor, not the path, so the file checked is the one read below.
    if (fstat(descriptor, &status) != 0) {
        result.problem = "cannot be read: " + reasonOf(errno);
    } else if (!S_ISREG(status.st_mode)) {
        result.problem = "is not a regular file";
    } else {
        char buffer[4096];
        ssize_t n = 0;
        // A read interrupted by a signal gives -1 and goes round again, appending nothing; end of
        // file (0) or another error ends the loop.
        while ((n = read(descriptor, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            result.text.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
            // Checked after each block, so an endless file cannot fill the memory. Exactly 65536
            // bytes still pass; with full blocks of 4096, the 17th goes over.
            if (result.text.size() > SETTINGS_FILE_LIMIT) {
                result.problem = "is larger than " + std::to_string(SETTINGS_FILE_LIMIT / 1024) +
                                 " KiB, so it is not a settings file of this program";
                break;
            }
        }
        if (n < 0 && result.problem.empty()) {
            result.problem = "cannot be read: " + reasonOf(errno);
        }
    }
    close(descriptor);
    if (!result.problem.empty()) {
        // A caller gets the whole text or a problem, not the part read before it went wrong.
        result.text.clear();
    }
    return result;
}

std::string writeSettingsFile(const std::string& path, const std::string& text) {
    if (std::string problem = makeParentFolders(path); !problem.empty()) {
        return problem;
    }
    std::string temporary = path + ".XXXXXX";
    // mkstemp writes the name it chose over the X's, so from here on temporary names the real
    // file.
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        return "cannot make a file beside " + path + ": " + reasonOf(errno);
    }
    // On disk before the rename, so that a crash leaves the old file or the whole new one.
    const bool written = writeAll(descriptor, text) && fsync(descriptor) == 0;
    // Kept now, because close can change errno.
    const int writeError = errno;
    // close stands first so that it runs after a failed write as well; its own failure also
    // counts, as it can report a late write error.
    if (close(descriptor) != 0 || !written) {
        unlink(temporary.c_str());
        return "cannot write " + temporary + ": " + reasonOf(written ? errno : writeError);
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        // Kept before unlink, which can change errno.
        const int renameError = errno;
        unlink(temporary.c_str());
        return "cannot replace " + path + ": " + reasonOf(renameError);
    }
    return {};
}
