// SPDX-License-Identifier: Zlib
#include <algorithm>

#include "native_device_fixture.h"
#include "platform/native/font_layout.h"

namespace {

constexpr D3DCOLOR OVERLAY_YELLOW = 0xFFFFFF00;
const char* const OVERLAY_TEXT =
    "Camera\n  Position: x:0.00 y:1.00 z:0.00, a line far longer than the rectangle\n"
    "Mouse\n  Smoothing: enabled\nFPS: 60";

// Where the text put colour on the black target, and how many pixels it covered fully.
struct Ink {
    UINT left = ~0u, top = ~0u, right = 0, bottom = 0, solid = 0;
};

Ink yellowInk(const Picture& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            Rgb p = image.at(x, y);
            if (p.r + p.g + p.b == 0) {
                continue;
            }
            // Yellow at any coverage over black.
            EXPECT_LE(std::abs(p.r - p.g), 1) << x << ", " << y;
            EXPECT_EQ(p.b, 0) << x << ", " << y;
            ink.solid += p.r == 255 ? 1 : 0;
            ink.left = std::min(ink.left, static_cast<UINT>(x));
            ink.top = std::min(ink.top, static_cast<UINT>(y));
            ink.right = std::max(ink.right, static_cast<UINT>(x));
            ink.bottom = std::max(ink.bottom, static_cast<UINT>(y));
        }
    }
    return ink;
}

class FontTest : public NativeDeviceTest {
  protected:
    void TearDown() override {
        if (font != nullptr) {
            font->Release();
        }
        NativeDeviceTest::TearDown();
    }

    HRESULT createOverlayFont(LPCSTR face) {
        return D3DXCreateFontA(device, -13, 0, 700, 1, FALSE, 1, 0, 5, 0, face, &font);
    }

    ID3DXFont* font = nullptr;
};

// Glyphs of 5 x 7 pixels that advance 6, standing on a baseline 8 below the line's top.
GlyphAtlas blockAtlas() {
    GlyphAtlas atlas;
    atlas.width = 64;
    atlas.height = 16;
    atlas.ascent = 8;
    atlas.lineHeight = 10;
    atlas.averageWidth = 5;
    for (int c = '!'; c < 256; ++c) {
        atlas.glyphs[c] = {1, 1, 5, 7, 0, 7, 6};
    }
    atlas.glyphs[' '].advance = 3;
    return atlas;
}

}  // namespace

TEST_F(FontTest, OverlayTextIsYellowFromTheRectanglesCornerAndClippedAtItsEdges) {
    ASSERT_EQ(createOverlayFont("Arial"), D3D_OK);
    clear();
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    RECT rect = {4, 2, 120, 40};
    INT height = font->DrawTextA(nullptr, OVERLAY_TEXT, -1, &rect, DT_EXPANDTABS, OVERLAY_YELLOW);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_GT(height, 5 * 13) << "five lines at least as tall as the font";

    Ink ink = yellowInk(backBuffer());
    EXPECT_GT(ink.solid, 100u);
    EXPECT_GE(ink.left, 4u);
    EXPECT_LE(ink.left, 6u) << "the first glyph starts at the rectangle's left edge";
    EXPECT_GE(ink.top, 2u);
    EXPECT_LE(ink.top, 6u) << "the first line starts at the rectangle's top edge";
    EXPECT_LT(ink.right, 120u);
    EXPECT_GE(ink.right, 114u) << "the long line runs to the right edge and is cut there";
    EXPECT_LT(ink.bottom, 40u);
    EXPECT_GE(ink.bottom, 34u) << "the lines below the bottom edge are cut there";
}

TEST_F(FontTest, TextStillDrawsAndClipsAfterAResetToAnotherSize) {
    ASSERT_EQ(createOverlayFont("Arial"), D3D_OK);
    ASSERT_EQ(font->OnLostDevice(), D3D_OK);
    presentParameters.BackBufferWidth = 200;
    presentParameters.BackBufferHeight = 100;
    ASSERT_EQ(device->Reset(&presentParameters), D3D_OK);
    ASSERT_EQ(font->OnResetDevice(), D3D_OK);
    clear();
    RECT rect = {4, 2, 90, 30};
    font->DrawTextA(nullptr, OVERLAY_TEXT, -1, &rect, DT_EXPANDTABS, OVERLAY_YELLOW);
    Picture image = backBuffer();
    ASSERT_EQ(image.height(), 100);
    Ink ink = yellowInk(image);
    EXPECT_GT(ink.solid, 50u);
    EXPECT_LE(ink.top, 6u);
    EXPECT_LT(ink.right, 90u);
    EXPECT_LT(ink.bottom, 30u);
    EXPECT_GE(ink.bottom, 24u);
}

TEST_F(FontTest, AFaceWithoutAnInstalledMatchFails) {
    EXPECT_TRUE(FAILED(createOverlayFont("No Such Family Anywhere")));
    EXPECT_EQ(font, nullptr);
}

TEST(TextLayout, LineFeedsBreakLinesAndTabsMoveToTheNextStop) {
    GlyphAtlas atlas = blockAtlas();
    RECT rect = {10, 20, 300, 200};
    std::vector<TextQuad> quads;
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
