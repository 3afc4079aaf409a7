// SPDX-License-Identifier: Zlib
#pragma once

// Lays text out in a rectangle as quads over the glyph atlas: left and top aligned, a line
// per line feed, no wrapping. Needs no device.

#include <string_view>
#include <vector>

#include "platform/native/font_atlas.h"
#include "platform/types.h"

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
