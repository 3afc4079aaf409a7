// SPDX-License-Identifier: Zlib
#pragma once

// The overlay font's faces and glyphs without a device: fontconfig finds the installed face
// that stands for a requested one, and FreeType rasterises every glyph once into one
// coverage atlas (one byte per texel) that the font then uploads.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

// Where a character's bitmap sits in the atlas and how it stands on the baseline, in whole
// pixels. A character without a bitmap (space) has width and height 0 and only advances.
struct AtlasGlyph {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int left = 0;  // from the pen to the bitmap's left edge
    int top = 0;   // from the baseline up to the bitmap's top edge
    int advance = 0;
};

struct GlyphAtlas {
    int width = 0;
    int height = 0;
    std::vector<BYTE> coverage;  // rows top to bottom, width bytes each
    // By character byte; the text's bytes are read as Latin-1.
    std::array<AtlasGlyph, 256> glyphs = {};
    int ascent = 0;
    int lineHeight = 0;
    int averageWidth = 0;
};

struct FontFace {
    std::string file;
    int index = 0;  // the face within the file
};

// The face installed for family at that weight (GDI's 0 to 1000, 700 bold) and slant, or
// nothing when the system has only a substitute of other metrics: the match must be the family
// itself or one of its metric-compatible stand-ins, of the weight asked for.
std::optional<FontFace> matchFontFace(std::string_view family, int weight, bool italic);

// Every printable character of the face rasterised at height (GDI's convention: negative
// is the em height in pixels, positive the cell height, 0 a default), or nothing when the
// face cannot be read.
std::optional<GlyphAtlas> rasteriseGlyphAtlas(const FontFace& face, int height);
