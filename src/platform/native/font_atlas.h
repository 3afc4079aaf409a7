// SPDX-License-Identifier: Zlib
#pragma once

// The overlay font's faces and glyphs without a device: fontconfig finds the installed face
// that stands for a requested one, and FreeType rasterises every glyph once into one
// coverage atlas (one byte per texel) that the font then uploads.

#include <fontconfig/fontconfig.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/readers/font_layout.h"

struct FontFace {
    std::string file;
    int index = 0;  // the face within the file
};

// The face installed for family at that weight (GDI's 0 to 1000, 700 bold) and slant, or
// nothing when the system has only a substitute of other metrics: the match must be the family
// itself or one of its metric-compatible stand-ins, of the weight asked for. Looked up in the
// configuration loaded when one is given, which is then freed here, or else in one loaded now.
std::optional<FontFace> matchFontFace(std::string_view family, int weight, bool italic,
                                      FcConfig* loaded = nullptr);

// Every printable character of the face rasterised at height (GDI's convention: negative
// is the em height in pixels, positive the cell height, 0 a default), or nothing when the
// face cannot be read.
std::optional<GlyphAtlas> rasteriseGlyphAtlas(const FontFace& fontFace, int height);
