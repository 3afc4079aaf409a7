// SPDX-License-Identifier: Zlib
#pragma once

// The words of a GLSL text, for the readers that look into an effect's stages.

#include <string_view>
#include <vector>

// Identifiers and numbers as one token each, every other character but white space alone;
// comments are skipped. Each token is a view into the text.
std::vector<std::string_view> glslTokens(std::string_view text);
