// SPDX-License-Identifier: Zlib
#include "temporary_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// Has mkdtemp replace the X's in the pattern with a unique ending, in place, and deletes that
// whole tree on destruction.
TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder " + pattern + ": " +
                                 std::strerror(errno));
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // The error code overload is used because an exception leaving a destructor ends the process.
    std::filesystem::remove_all(path_, ignored);
}
