// SPDX-License-Identifier: Zlib
#pragma once

// Lays text out in a rectangle as quads over a glyph atlas: left and top aligned, a line
// per line feed, no wrapping. Needs no device, no font library: the atlas is plain data.

#include <array>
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

// One glyph's rectangle in target pixels (y down) and in atlas texels.
struct TextQuad {
    float left, top, right, bottom;
    float atlasLeft, atlasTop, atlasRight, atlasBottom;
};

inline constexpr int TAB_STOP_CHARACTERS = 8;

// Fills quads (cleared first, its capacity kept) for text in rect and returns the height of
// the text's lines. Tabs move to the next stop of TAB_STOP_CHARACTERS average widths from the
// rectangle's left edge when expandTabs is set. Quads wholly outside rect are left out; the
// rest still reach past its edges and are clipped by the caller.
int layoutText(const GlyphAtlas& atlas, std::string_view text, const RECT& rect, bool expandTabs,
               std::vector<TextQuad>& quads);
