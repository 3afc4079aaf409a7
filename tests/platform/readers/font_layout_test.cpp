// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <vector>

#include "platform/readers/font_layout.h"

namespace {

// Glyphs of 5 x 7 pixels that advance 6, standing on a baseline 8 below the line's top.
GlyphAtlas blockAtlas() {
    GlyphAtlas atlas;
    atlas.width = 64;
    atlas.height = 16;
    atlas.ascent = 8;
    atlas.lineHeight = 10;
    atlas.averageWidth = 5;
    // The last three numbers are the offset from the pen, the height above the baseline and the
    // advance. With the ascent of 8, a glyph's top lies 8 - 7 = 1 below its line's top.
    for (int c = '!'; c < 256; ++c) {
        atlas.glyphs[c] = {1, 1, 5, 7, 0, 7, 6};
    }
    // The narrower space shows in the case "a b": 10 + 6 + 3 puts the b at 19.
    atlas.glyphs[' '].advance = 3;
    return atlas;
}

}  // namespace

TEST(TextLayout, LineFeedsBreakLinesAndTabsMoveToTheNextStop) {
    GlyphAtlas atlas = blockAtlas();
    RECT rect = {10, 20, 300, 200};
    std::vector<TextQuad> quads;
    // Tab stops are 8 average widths apart, so the b after a tab moves to 10 + 40 = 50;
    // unexpanded, the tab adds nothing. A carriage return with its line feed is one break, not
    // two.
    const struct {
        const char* text;
        bool expandTabs;
        float secondLeft, secondTop;
        int height;
    } cases[] = {
        {"ab", true, 16, 21, 10},           {"a\nb", true, 10, 31, 20},
        {"a\r\nb", true, 10, 31, 20},       {"a\rb", true, 10, 31, 20},
        {"a\tb", true, 10 + 8 * 5, 21, 10}, {"a\tb", false, 16, 21, 10},
        {"a b", true, 19, 21, 10},
    };
    for (const auto& layout : cases) {
        SCOPED_TRACE(layout.text);
        int height = layoutText(atlas, layout.text, rect, layout.expandTabs, quads);
        // The same vector serves every case, so layoutText has to drop the quads of the call
        // before.
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads[0].left, 10);
        EXPECT_EQ(quads[0].top, 21);
        EXPECT_EQ(quads[1].left, layout.secondLeft);
        EXPECT_EQ(quads[1].top, layout.secondTop);
        EXPECT_EQ(height, layout.height);
    }
}

TEST(TextLayout, GlyphsWhollyOutsideTheRectangleAreLeftOut) {
    GlyphAtlas atlas = blockAtlas();
    RECT rect = {0, 0, 14, 11};
    std::vector<TextQuad> quads;
    // Glyphs at x 0, 6 and 12 fit or reach in; 18 and on lie outside, as does the second line.
    EXPECT_EQ(layoutText(atlas, "aaaaaa\naaaaaa", rect, true, quads), 20);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[2].left, 12);
    EXPECT_EQ(quads[2].right, 17) << "the caller clips what reaches past the edge";
}
