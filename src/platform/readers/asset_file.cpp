// SPDX-License-Identifier: Zlib
#include "platform/readers/asset_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return descriptor_; }

  private:
    int descriptor_;
};

// Where a name was looked for, for the message: a relative name in the working folder.
std::string searchedFolders(const char* path) {
    std::filesystem::path name(path);
    if (name.is_absolute()) {
        return name.parent_path().string();
    }
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string("the working folder") : "the working folder " + folder.string();
}

std::string whyNotOpened(const char* path, int error) {
    switch (error) {
        case ENOENT:
            return "no such file in " + searchedFolders(path);
        case EACCES:
        case EPERM:
            return "permission denied";
        case ENOTDIR:
            return "a part of the path is not a folder";
        default:
            return std::strerror(error);
    }
}

// Nothing for a regular file; otherwise what it is instead.
std::optional<std::string> notRegular(mode_t mode) {
    if (S_ISREG(mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(mode)) {
        return "it is a folder, not a file";
    }
    if (S_ISFIFO(mode)) {
        return "it is a named pipe, not a regular file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "it is a device, not a regular file";
    }
    if (S_ISSOCK(mode)) {
        return "it is a socket, not a regular file";
    }
    return "it is not a regular file";
}

}  // namespace

std::string byteCount(std::size_t bytes) {
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    if (bytes >= (std::size_t{1} << 10) && bytes % (std::size_t{1} << 10) == 0) {
        return std::to_string(bytes >> 10) + " KiB";
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::optional<std::string> readAssetFile(const char* path, std::size_t limit, std::string* reason) {
    if (path == nullptr || *path == '\0') {
        *reason = "no file name";
        return std::nullopt;
    }
    // Looked at before opening, since opening a device or a pipe may itself wait or act.
    struct stat status = {};
    if (::stat(path, &status) != 0) {
        *reason = whyNotOpened(path, errno);
        return std::nullopt;
    }
    if (std::optional<std::string> what = notRegular(status.st_mode)) {
        *reason = *what;
        return std::nullopt;
    }
    // Non-blocking and checked again once open, in case the name now stands for another file.
    FileDescriptor file(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        *reason = whyNotOpened(path, errno);
        return std::nullopt;
    }
    if (::fstat(file.get(), &status) != 0) {
        *reason = std::strerror(errno);
        return std::nullopt;
    }
    if (std::optional<std::string> what = notRegular(status.st_mode)) {
        *reason = *what;
        return std::nullopt;
    }
    // Read to the end, whatever size stat gave, since the file may change meanwhile; but
    // never more than one byte past the limit.
    std::size_t expected = std::min<unsigned long long>(status.st_size, limit);
    std::string bytes(expected + 1, '\0');
    std::size_t got = 0;
    while (got < limit + 1) {
        if (got == bytes.size()) {
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        ssize_t read = ::read(file.get(), bytes.data() + got, bytes.size() - got);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            *reason = std::string("reading failed: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return bytes;
}
