// SPDX-License-Identifier: Zlib
#pragma once

// A glyph atlas kept in a file: baked once by the native font code, read by a backend that has
// no font rasteriser of its own. Little-endian 32-bit fields: a magic word, the atlas's sizes
// and metrics, the 256 glyphs, then the coverage bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/readers/font_layout.h"

// The file that holds the atlas for a font request: the face name, weight and height (GDI's
// convention) and slant, e.g. "Arial-700--13.atlas".
std::string glyphAtlasFileName(std::string_view face, int weight, int height, bool italic);

std::vector<BYTE> encodeGlyphAtlas(const GlyphAtlas& atlas);
// Nothing for bytes that are not a whole, consistent atlas.
std::optional<GlyphAtlas> decodeGlyphAtlas(const std::vector<BYTE>& bytes);
