// SPDX-License-Identifier: Zlib
#pragma once

// The uniforms a GLSL text declares, read from its declarations rather than from what the
// compiler kept: a uniform no stage reads is dropped from the linked program, yet the text
// still declares it, and a name that is only a constant or a local is no uniform at all.

#include <set>
#include <string>
#include <string_view>
#include <vector>

// The names a program could set in the default uniform block of these texts, taken together
// (so that a structure one text declares serves a uniform of another): a plain uniform or an
// array by its name ("tint", "weights"), each member of a uniform structure by its path
// ("light.dir", "light.cone.inner"), and an array of structures by element
// ("lights[0].dir"). Comments are skipped; uniform blocks, which no parameter call sets, give
// nothing.
std::set<std::string, std::less<>> declaredUniforms(const std::vector<std::string_view>& texts);
