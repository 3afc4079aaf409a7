// SPDX-License-Identifier: Zlib
#include <algorithm>
#include <functional>

#include "native_device_fixture.h"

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

    // The back buffer as a lock of its surface reads it: a multisampled one resolved.
    Picture lockedBackBuffer() {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
        D3DLOCKED_RECT locked = {};
        EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
        Picture picture(static_cast<int>(TARGET_WIDTH), static_cast<int>(TARGET_HEIGHT));
        for (int y = 0; y < picture.height() && locked.pBits != nullptr; ++y) {
            const BYTE* row =
                static_cast<const BYTE*>(locked.pBits) + std::ptrdiff_t{y} * locked.Pitch;
            for (int x = 0; x < picture.width(); ++x) {
                const BYTE* pixel = row + std::ptrdiff_t{4} * x;
                picture.set(x, y, {pixel[2], pixel[1], pixel[0]});
            }
        }
        surface->UnlockRect();
        surface->Release();
        return picture;
    }

    HRESULT createOverlayFont(LPCSTR face) {
        return D3DXCreateFontA(device, -13, 0, 700, 1, FALSE, 1, 0, 5, 0, face, &font);
    }

    ID3DXFont* font = nullptr;
};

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

// A frame that shows the same text as the last one draws it from what the last one laid out:
// whatever changes, the text's characters (also in the same buffer), its rectangle or its
// colour, must still show.
TEST_F(FontTest, EveryDrawShowsItsOwnTextRectangleAndColour) {
    ASSERT_EQ(createOverlayFont("Arial"), D3D_OK);
    char text[] = "FPS: 60";
    RECT rect = {4, 2, 120, 40};
    const auto drawn = [&](D3DCOLOR colour) {
        clear();
        font->DrawTextA(nullptr, text, -1, &rect, DT_EXPANDTABS, colour);
        return backBuffer();
    };
    const Picture first = drawn(OVERLAY_YELLOW);
    EXPECT_EQ(drawn(OVERLAY_YELLOW), first) << "the same text again";

    text[5] = '1';
    const Picture changed = drawn(OVERLAY_YELLOW);
    EXPECT_FALSE(changed == first) << "the buffer's characters changed in place";
    text[5] = '6';
    EXPECT_EQ(drawn(OVERLAY_YELLOW), first) << "back to the first text";

    rect = {24, 12, 140, 50};
    const Ink moved = yellowInk(drawn(OVERLAY_YELLOW));
    const Ink before = yellowInk(first);
    EXPECT_EQ(moved.left, before.left + 20);
    EXPECT_EQ(moved.top, before.top + 10);

    rect = {4, 2, 120, 40};
    const Picture white = drawn(0xFFFFFFFF);
    long whiteBlue = 0;
    long yellowRed = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            whiteBlue += white.at(x, y).b;
            yellowRed += first.at(x, y).r;
        }
    }
    EXPECT_GT(yellowRed, 0);
    EXPECT_EQ(whiteBlue, yellowRed) << "the same text in white";
}

// Text laid out for a small back buffer, where its long line was cut, runs on to the
// rectangle's edge once a reset has made the back buffer larger.
TEST_F(FontTest, TextLaidOutForASmallerBackBufferFillsALargerOne) {
    ASSERT_EQ(createOverlayFont("Arial"), D3D_OK);
    const UINT fullWidth = presentParameters.BackBufferWidth;
    const UINT fullHeight = presentParameters.BackBufferHeight;
    const auto resetTo = [&](UINT width, UINT height) {
        ASSERT_EQ(font->OnLostDevice(), D3D_OK);
        presentParameters.BackBufferWidth = width;
        presentParameters.BackBufferHeight = height;
        ASSERT_EQ(device->Reset(&presentParameters), D3D_OK);
        ASSERT_EQ(font->OnResetDevice(), D3D_OK);
    };
    RECT rect = {4, 2, static_cast<LONG>(fullWidth), 40};
    resetTo(100, 60);
    clear();
    font->DrawTextA(nullptr, OVERLAY_TEXT, -1, &rect, DT_EXPANDTABS, OVERLAY_YELLOW);
    EXPECT_LT(yellowInk(backBuffer()).right, 100u);

    resetTo(fullWidth, fullHeight);
    clear();
    font->DrawTextA(nullptr, OVERLAY_TEXT, -1, &rect, DT_EXPANDTABS, OVERLAY_YELLOW);
    EXPECT_GT(yellowInk(backBuffer()).right, 200u);
}

namespace {

// Pixels of the area that show the yellow text at any coverage over black.
int inkIn(const Picture& image, const RECT& area) {
    int ink = 0;
    for (LONG y = area.top; y < area.bottom; ++y) {
        for (LONG x = area.left; x < area.right; ++x) {
            const Rgb p = image.at(x, y);
            ink += p.r > 0 && std::abs(p.r - p.g) <= 1 && p.b == 0 ? 1 : 0;
        }
    }
    return ink;
}

}  // namespace

// On a multisampled back buffer the text is drawn after the resolve, when nothing else came
// between it and Present. Whatever does come between sees the frame as if the text had been
// drawn at once: a read shows it, a clear or a draw covers it, the font's next text in another
// place joins it, and a release of the font keeps it.
TEST_F(FontTest, WhatFollowsTextOnAMultisampledBackBufferSeesItDrawnInOrder) {
    presentParameters.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(4);
    ASSERT_EQ(device->Reset(&presentParameters), D3D_OK);
    ID3DXEffect* white = effectFrom(WHITE_EFFECT);
    ASSERT_NE(white, nullptr) << errorText;
    const RECT first = {4, 2, 120, 40};
    const RECT second = {150, 100, 300, 140};
    const struct {
        const char* what;
        std::function<void()> then;
        bool firstShows;
        bool secondShows;
    } cases[] = {
        {"nothing before the read", [] {}, true, false},
        {"a clear", [&] { clear(); }, false, false},
        {"a draw over the whole target",
         [&] {
             bindFullScreenQuad();
             drawWith(white, 2);
         },
         false, false},
        {"other text in another place",
         [&] {
             RECT rect = second;
             font->DrawTextA(nullptr, "Sensitivity: 0.20", -1, &rect, DT_EXPANDTABS,
                             OVERLAY_YELLOW);
         },
         true, true},
        {"the font's release",
         [&] {
             font->Release();
             font = nullptr;
         },
         true, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        if (font == nullptr) {
            ASSERT_EQ(createOverlayFont("Arial"), D3D_OK);
        }
        clear();
        RECT rect = first;
        font->DrawTextA(nullptr, OVERLAY_TEXT, -1, &rect, DT_EXPANDTABS, OVERLAY_YELLOW);
        entry.then();
        const Picture image = lockedBackBuffer();
        EXPECT_EQ(inkIn(image, first) > 100, entry.firstShows);
        EXPECT_EQ(inkIn(image, second) > 50, entry.secondShows);
    }
    white->Release();
}
