// SPDX-License-Identifier: Zlib
#include "settings/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string_view>

namespace {

constexpr const char* FILE_UNDER_CONFIG = "/vantorel/settings.ini";
constexpr mode_t PRIVATE_FOLDER = 0700;
constexpr mode_t PRIVATE_FILE = 0600;
// A new file is named after the one it replaces, with this and six characters of mkstemp's
// after it, so that one left by a stopped write is known for ours.
constexpr std::string_view NEW_FILE_MARK = ".vantorel-";
constexpr std::size_t NEW_FILE_RANDOM = 6;
// As many links as the kernel follows in one path.
constexpr int LINK_LIMIT = 40;

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// The folder without the slashes it may end with, so that paths under it have one slash.
std::string folderOf(const char* path) {
    std::string folder(path);
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder == "/" ? std::string() : folder;
}

std::string reasonOf(int error) {
    return std::strerror(error);
}

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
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

// The file that path names once every link is followed; it need not exist. Empty, with the
// reason in problem, when the links go round or cannot be read.
std::string followLinks(const std::string& path, std::string& problem) {
    std::string current = path;
    for (int links = 0; links <= LINK_LIMIT; ++links) {
        struct stat status = {};
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return current;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t size = readlink(current.c_str(), target.data(), target.size());
        if (size < 0) {
            problem = "cannot follow the link " + current + ": " + reasonOf(errno);
            return {};
        }
        target.resize(static_cast<std::size_t>(size));
        if (target.starts_with('/')) {
            current = target;
        } else {
            current = parentOf(current).append("/").append(target);
        }
    }
    problem = "cannot follow the links from " + path + ": " + reasonOf(ELOOP);
    return {};
}

// Valid UTF-8 with no NUL: what a text file in an editor of today holds. Anything else (UTF-16
// above all) is not read as settings, and so never written over.
bool isUtf8Text(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead == 0) {
            return false;
        }
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xC2 ? 0
                                   : lead < 0xE0 ? 2
                                   : lead < 0xF0 ? 3
                                   : lead < 0xF5 ? 4
                                                 : 0;
        if (length == 0 || at + length > text.size()) {
            return false;
        }
        char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        at += length;
    }
    return true;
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

// A rename is on the disk once its folder is.
std::string flushFolder(const std::string& folder) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0 || fsync(descriptor) != 0) {
        const int error = errno;
        if (descriptor >= 0) {
            close(descriptor);
        }
        return "cannot flush the folder " + folder + " to the disk: " + reasonOf(error);
    }
    close(descriptor);
    return {};
}

// Writes text to a new file beside target, with the permissions given, and renames it over
// target. The new file is locked until then, so that removeStaleSettingsFiles leaves it.
std::string replaceWith(const std::string& target, const std::string& text, mode_t permissions) {
    std::string temporary = target + std::string(NEW_FILE_MARK) + std::string(NEW_FILE_RANDOM, 'X');
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        return "cannot make a file beside " + target + ": " + reasonOf(errno);
    }
    flock(descriptor, LOCK_EX);
    // On disk before the rename, so that a crash leaves the old file or the whole new one.
    const bool written = fchmod(descriptor, permissions) == 0 && writeAll(descriptor, text) &&
                         fsync(descriptor) == 0;
    const int writeError = errno;
    if (!written) {
        unlink(temporary.c_str());
        close(descriptor);
        return "cannot write " + temporary + ": " + reasonOf(writeError);
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        unlink(temporary.c_str());
        close(descriptor);
        return "cannot replace " + target + ": " + reasonOf(renameError);
    }
    close(descriptor);
    return flushFolder(parentOf(target));
}

// A write past the file size limit (ulimit -f) would kill the program with SIGXFSZ at the
// first change; ignored, the write fails with EFBIG and is reported as a full disk is. A
// handler someone installed stays.
void reportWritesPastTheSizeLimit() {
    struct sigaction action = {};
    if (sigaction(SIGXFSZ, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) {
        action.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &action, nullptr);
    }
}

bool isReadOnly(const std::string& path, const struct stat& status) {
    // The write bits too, for a user (root) whom access lets write anything.
    return access(path.c_str(), W_OK) != 0 || (status.st_mode & 0222) == 0;
}

// A name that replaceWith gives a new file beside the file named base.
bool isNewFileName(std::string_view name, std::string_view base) {
    return name.size() == base.size() + NEW_FILE_MARK.size() + NEW_FILE_RANDOM &&
           name.starts_with(base) && name.substr(base.size()).starts_with(NEW_FILE_MARK);
}

// Removes the new file at path when it is a regular file of this user's that no write holds.
void removeWhenStale(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    struct stat status = {};
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
        flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        unlink(path.c_str());
    }
    close(descriptor);
}

}  // namespace

std::string settingsFilePath(const char* xdgConfigHome, const char* home) {
    if (isAbsolute(xdgConfigHome)) {
        return folderOf(xdgConfigHome) + FILE_UNDER_CONFIG;
    }
    if (isAbsolute(home)) {
        return folderOf(home) + "/.config" + FILE_UNDER_CONFIG;
    }
    return {};
}

SettingsFileText readSettingsFile(const std::string& path) {
    SettingsFileText result;
    // Not blocking, so that a FIFO put in its place is refused below instead of waited on.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        result.found = errno != ENOENT && errno != ENOTDIR;
        result.problem = result.found ? "cannot be read: " + reasonOf(errno) : "";
        return result;
    }
    result.found = true;
    struct stat status = {};
    if (fstat(descriptor, &status) != 0) {
        result.problem = "cannot be read: " + reasonOf(errno);
    } else if (!S_ISREG(status.st_mode)) {
        result.problem = "is not a regular file";
    } else {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(descriptor, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            result.text.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
            if (result.text.size() > SETTINGS_FILE_LIMIT) {
                result.problem = "is larger than " + std::to_string(SETTINGS_FILE_LIMIT / 1024) +
                                 " KiB, so it is not a settings file of this program";
                break;
            }
        }
        if (n < 0 && result.problem.empty()) {
            result.problem = "cannot be read: " + reasonOf(errno);
        }
        if (result.problem.empty() && !isUtf8Text(result.text)) {
            result.problem = "is not text in UTF-8, so it is not a settings file of this program";
        }
    }
    close(descriptor);
    if (!result.problem.empty()) {
        result.text.clear();
    }
    return result;
}

std::string writeSettingsFile(const std::string& path, const std::string& text) {
    std::string problem;
    const std::string target = followLinks(path, problem);
    if (!problem.empty()) {
        return problem;
    }
    if (problem = makeParentFolders(target); !problem.empty()) {
        return problem;
    }
    struct stat status = {};
    const bool exists = stat(target.c_str(), &status) == 0;
    if (exists && isReadOnly(target, status)) {
        return target + " is read-only, so it is left as it is";
    }
    reportWritesPastTheSizeLimit();
    return replaceWith(target, text, exists ? status.st_mode & 07777 : PRIVATE_FILE);
}

std::string writeChangedSettings(const std::string& path, const Settings& before,
                                 const Settings& after) {
    const SettingsFileText file = readSettingsFile(path);
    if (!file.problem.empty()) {
        return path + " " + file.problem + "; it is left as it is";
    }
    return writeSettingsFile(
        path, file.found ? updatedSettingsText(file.text, before, after) : formatSettings(after));
}

void removeStaleSettingsFiles(const std::string& path) {
    std::string problem;
    const std::string target = followLinks(path, problem);
    if (target.empty()) {
        return;
    }
    const std::string folder = parentOf(target);
    const std::string base = target.substr(target.rfind('/') + 1);
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        if (isNewFileName(entry->d_name, base)) {
            removeWhenStale(folder + "/" + entry->d_name);
        }
    }
    closedir(entries);
}
