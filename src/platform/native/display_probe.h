// SPDX-License-Identifier: Zlib
#pragma once

// Why no display could be opened, in one line that says what to do: no display named at all,
// a display named where no server answers, or a server that answers but refuses us.

#include <string>

std::string describeMissingDisplay();
