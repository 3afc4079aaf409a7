// SPDX-License-Identifier: Zlib
#pragma once

#include <filesystem>
#include <string>

// A fresh folder under the system's temporary folder, removed with all it holds when the
// test lets go of it.
class TemporaryFolder {
  public:
    // The folder's name starts with prefix. Throws when it cannot be made.
    explicit TemporaryFolder(const std::string& prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};
