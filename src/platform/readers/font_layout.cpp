// SPDX-License-Identifier: Zlib
#include "platform/readers/font_layout.h"

namespace {

// Edges that merely touch count as outside, so a quad whose right edge equals rect.left is
// dropped.
bool outside(const TextQuad& quad, const RECT& rect) {
    return quad.right <= rect.left || quad.left >= rect.right || quad.bottom <= rect.top ||
           quad.top >= rect.bottom;
}

// The target y axis points down while glyph.top counts up from the baseline, hence the
// subtraction: baseline 20 and top 9 put the upper edge at 11.
TextQuad glyphQuad(const AtlasGlyph& glyph, int penX, int baseline) {
    float left = static_cast<float>(penX + glyph.left);
    float top = static_cast<float>(baseline - glyph.top);
    return {left,
            top,
            left + static_cast<float>(glyph.width),
            top + static_cast<float>(glyph.height),
            static_cast<float>(glyph.x),
            static_cast<float>(glyph.y),
            static_cast<float>(glyph.x + glyph.width),
            static_cast<float>(glyph.y + glyph.height)};
}

}  // namespace

int layoutText(const GlyphAtlas& atlas, std::string_view text, const RECT& rect, bool expandTabs,
               std::vector<TextQuad>& quads) {
    quads.clear();
    if (text.empty()) {
        return 0;
    }
    int tabWidth = TAB_STOP_CHARACTERS * atlas.averageWidth;
    int penX = rect.left;
    int lineTop = rect.top;
    // Starts at 1, so a trailing line break adds an empty line: "a\n" measures two line heights.
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the cast, bytes from 0x80 up could become negative indices where char is signed.
        auto character = static_cast<unsigned char>(text[i]);
        // CR LF, a lone CR and a lone LF each end a line.
        if (character == '\r' || character == '\n') {
            if (character == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            penX = rect.left;
            lineTop += atlas.lineHeight;
            ++lines;
            continue;
        }
        if (character == '\t') {
            if (expandTabs && tabWidth > 0) {
                // With tabWidth 56, an offset of 60 moves to 112; an offset already on a stop,
                // such as 56, also moves to 112.
                penX = rect.left + ((penX - rect.left) / tabWidth + 1) * tabWidth;
            }
            continue;
        }
        const AtlasGlyph& glyph = atlas.glyphs[character];
        if (glyph.width > 0) {
            TextQuad quad = glyphQuad(glyph, penX, lineTop + atlas.ascent);
            // A dropped quad still advances the pen, and its line still counts towards the
            // returned height.
            if (!outside(quad, rect)) {
                quads.push_back(quad);
            }
        }
        penX += glyph.advance;
    }
    return lines * atlas.lineHeight;
}
