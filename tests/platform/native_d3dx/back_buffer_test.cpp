// SPDX-License-Identifier: Zlib
#include <filesystem>

#include "native_device_fixture.h"

namespace {

// Saves the back buffer to PNG files through D3DX and checks what lands in them. The tests paint a
// blue frame with a red corner block, save() writes all or part of it, and the file is read back
// so that pixels on both sides of the red edges show orientation and offset. Saves that must fail
// are checked by their result and by the scratch folder staying empty.
constexpr D3DCOLOR BLUE = 0xFF0000FF;
constexpr D3DCOLOR RED = 0xFFFF0000;

// Takes the channels from 0xAARRGGBB and ignores alpha: 0xFFFF0000 matches 255, 0, 0.
bool isColor(const Rgb& pixel, D3DCOLOR color) {
    return pixel.r == static_cast<int>((color >> 16) & 0xFF) &&
           pixel.g == static_cast<int>((color >> 8) & 0xFF) &&
           pixel.b == static_cast<int>(color & 0xFF);
}

class BackBufferPictures : public NativeDeviceTest {
  protected:
    // Blue, with a red block of 10 x 5 in the top-left corner.
    void drawMarkedFrame() {
        clear(BLUE);
        const D3DRECT corner = {0, 0, 10, 5};
        ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, RED, 1.0f, 0), D3D_OK);
    }

    // Hands the result back instead of asserting it, so that tests can also expect a failure. The
    // surface reference from GetBackBuffer is released on either outcome.
    HRESULT save(const char* file, const RECT* area = nullptr) {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
        const HRESULT result = D3DXSaveSurfaceToFileA(file, D3DXIFF_PNG, surface, nullptr, area);
        surface->Release();
        return result;
    }
};

}  // namespace

// The top-left corner of the picture is the back buffer's, with and without multisampling.
TEST_F(BackBufferPictures, APictureHoldsTheBackBufferTopRowFirst) {
    for (const auto samples : {D3DMULTISAMPLE_NONE, static_cast<D3DMULTISAMPLE_TYPE>(4)}) {
        presentParameters.MultiSampleType = samples;
        ASSERT_EQ(device->Reset(&presentParameters), D3D_OK);
        drawMarkedFrame();
        ASSERT_EQ(save("whole.png"), D3D_OK);
        // A file that cannot be read becomes a default Picture, which leaves the failure to the
        // size checks below.
        const Picture image = Picture::readPng("whole.png").value_or(Picture{});
        ASSERT_EQ(image.width(), int(TARGET_WIDTH)) << "samples " << samples;
        ASSERT_EQ(image.height(), int(TARGET_HEIGHT));
        EXPECT_TRUE(isColor(image.at(0, 0), RED));
        EXPECT_TRUE(isColor(image.at(9, 4), RED));
        EXPECT_TRUE(isColor(image.at(10, 4), BLUE));
        EXPECT_TRUE(isColor(image.at(9, 5), BLUE));
        EXPECT_TRUE(isColor(image.at(int(TARGET_WIDTH) - 1, int(TARGET_HEIGHT) - 1), BLUE));
    }
}

TEST_F(BackBufferPictures, ARectangleSavesThatPartAndTheDrawingGoesOn) {
    drawMarkedFrame();
    // The right and bottom edges are exclusive, giving 10 x 10 pixels. The red block ends at
    // column 10 of the frame, which is column 10 - 5 = 5 of the picture.
    const RECT area = {5, 0, 15, 10};
    ASSERT_EQ(save("part.png", &area), D3D_OK);
    const Picture image = Picture::readPng("part.png").value_or(Picture{});
    ASSERT_EQ(image.width(), 10);
    ASSERT_EQ(image.height(), 10);
    EXPECT_TRUE(isColor(image.at(4, 4), RED));
    EXPECT_TRUE(isColor(image.at(5, 4), BLUE));
    EXPECT_TRUE(isColor(image.at(4, 5), BLUE));
    EXPECT_TRUE(isColor(backBuffer().at(0, 0), RED)) << "saving leaves the back buffer as it was";
}

TEST_F(BackBufferPictures, WhatCannotBeSavedFailsAndLeavesNoFile) {
    drawMarkedFrame();
    const RECT outside = {300, 0, 330, 10};
    // Left equals right, so the area has height but no width.
    const RECT empty = {5, 5, 5, 10};
    EXPECT_EQ(save("outside.png", &outside), D3DERR_INVALIDCALL);
    EXPECT_EQ(save("empty.png", &empty), D3DERR_INVALIDCALL);
    EXPECT_TRUE(FAILED(save("no/such/folder/x.png")));
    EXPECT_TRUE(FAILED(save(".")));
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    EXPECT_EQ(D3DXSaveSurfaceToFileA("x.bmp", D3DXIMAGE_FILEFORMAT(0), surface, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    surface->Release();
    EXPECT_EQ(device->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3DERR_INVALIDCALL);
    // surface still held the released pointer before the call, so null here shows that the failing
    // call overwrote it.
    EXPECT_EQ(surface, nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(scratch)) << "no file is left behind";
}
