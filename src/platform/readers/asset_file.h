// SPDX-License-Identifier: Zlib
#pragma once

// Files the program loads, read whole and only when they are regular files: a named pipe, a
// device or a folder in place of an asset is refused at once instead of blocking or reading
// without end.

#include <cstddef>
#include <optional>
#include <string>

// The bytes of the file at path, or nothing with *reason saying why in words for the user
// (no such file in which folder, permission denied, not a regular file). Of a file larger
// than limit only the first limit + 1 bytes are read: enough for the caller to refuse it.
std::optional<std::string> readAssetFile(const char* path, std::size_t limit, std::string* reason);

// A byte count in the units a user reads it in: "64 MiB", "48 KiB", "900 bytes".
std::string byteCount(std::size_t bytes);
