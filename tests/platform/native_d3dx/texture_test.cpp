// SPDX-License-Identifier: Zlib
#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "native_device_fixture.h"
#include "platform/files.h"
#include "platform/gl/texture.h"
#include "platform/readers/jpeg_samples.h"
#include "platform/readers/texture_mipmaps.h"

namespace {

using namespace jpeg_samples;

struct JpegCase {
    const char* what;
    std::vector<BYTE> bytes;
    bool loads;
    int width = 0, height = 0;
    bool grey = false;
};

class TextureTest : public NativeDeviceTest {
  protected:
    // A level's texels, rows packed, as the texture holds them.
    static std::vector<BYTE> levelTexels(GlTexture* texture, UINT level) {
        std::vector<BYTE> texels(texture->pitch(level) * texture->levelHeight(level));
        texture->readLevel(level, texels.data(), texture->pitch(level));
        return texels;
    }
};

// This process's resident memory in bytes, now or at its peak, from the kernel's count.
std::size_t residentBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stoul(line.substr(std::string(field).size())) * 1024;
        }
    }
    return 0;
}

// Starts the peak count again from what is resident now.
void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

TEST_F(TextureTest, JpegFilesLoadWithACompleteChainOrFailCleanly) {
    std::vector<BYTE> baseline = compressedRamp(64, 48, TJSAMP_420);
    std::vector<BYTE> garbage(4096);
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<BYTE>(i * 7919 + 13);
    }
    std::vector<JpegCase> cases = {
        {"baseline 4:2:0", baseline, true, 64, 48},
        {"progressive", madeProgressive(baseline), true, 64, 48},
        {"greyscale", compressedRamp(64, 48, TJSAMP_GRAY), true, 64, 48, true},
        {"4:4:4", compressedRamp(64, 48, TJSAMP_444), true, 64, 48},
        {"1000 x 600, 4:2:2", compressedRamp(1000, 600, TJSAMP_422), true, 1000, 600},
        {"3 x 1 sampling", oddlySampledRamp(), true, 64, 48},
        {"8192 a side", compressedRamp(8192, 8, TJSAMP_420), true, 8192, 8},
        {"8193 a side", compressedRamp(8193, 8, TJSAMP_420), false},
        {"truncated", std::vector<BYTE>(baseline.data(), baseline.data() + baseline.size() / 2),
         false},
        {"garbage", garbage, false},
        {"empty", {}, false},
        // A frame header's sides are 16-bit: this is as large as a file can claim.
        {"claiming 65535 x 65535", claimingSize(baseline, 65535, 65535), false},
    };
    for (const JpegCase& jpeg : cases) {
        SCOPED_TRACE(jpeg.what);
        std::string name = writeFile("image.jpg", jpeg.bytes.data(), jpeg.bytes.size());
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
        HRESULT result = D3DXCreateTextureFromFileA(device, name.c_str(), &texture);
        if (!jpeg.loads) {
            EXPECT_TRUE(FAILED(result));
            EXPECT_EQ(texture, nullptr);
            continue;
        }
        ASSERT_EQ(result, D3D_OK);
        GlTexture* loaded = glTexture(texture);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->levels(), completeMipCount(jpeg.width, jpeg.height));
        EXPECT_EQ(loaded->levelWidth(0), static_cast<UINT>(jpeg.width));
        EXPECT_EQ(loaded->levelHeight(0), static_cast<UINT>(jpeg.height));
        EXPECT_EQ(loaded->bytesPerTexel(), jpeg.grey ? 1u : 4u);
        // The top-right texel is the ramp's red end; the 1 x 1 level is the image's mean.
        std::vector<BYTE> top = levelTexels(loaded, 0);
        std::size_t right = static_cast<std::size_t>(jpeg.width - 1) * loaded->bytesPerTexel();
        std::vector<BYTE> last = levelTexels(loaded, loaded->levels() - 1);
        if (jpeg.grey) {
            EXPECT_NEAR(top[right], 255, 8);
            EXPECT_NEAR(last[0], 128, 8);
        } else {
            // Bytes B, G, R, unused.
            EXPECT_NEAR(top[right + 2], 255, 12);
            EXPECT_NEAR(top[right + 1], 0, 12);
            EXPECT_NEAR(top[right + 0], 128, 12);
            EXPECT_NEAR(last[2], 128, 8);
            EXPECT_NEAR(last[0], 128, 8);
        }
        texture->Release();
    }
}

TEST_F(TextureTest, AMissingFileFails) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(device, "wood_normal_map.jpg", &texture)));
    EXPECT_EQ(texture, nullptr);
}

TEST_F(TextureTest, ALockedLevelHasARealRowPitchAndUnlockingFillsTheLevelsBelow) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 3, 2, 0, 0, D3DFMT_L8, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    ASSERT_EQ(locked.Pitch, 4) << "rows start on 4-byte boundaries";
    auto* rows = static_cast<BYTE*>(locked.pBits);
    const BYTE written[2][4] = {{10, 20, 30, 99}, {40, 50, 60, 99}};
    std::memcpy(rows, written, sizeof written);
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    EXPECT_EQ(surface->UnlockRect(), D3DERR_INVALIDCALL) << "not locked";

    GlTexture* blank = glTexture(texture);
    ASSERT_EQ(blank->levels(), 2u);
    std::vector<BYTE> top = levelTexels(blank, 0);
    EXPECT_EQ(std::vector<BYTE>(top.begin(), top.begin() + 3), (std::vector<BYTE>{10, 20, 30}));
    EXPECT_EQ(std::vector<BYTE>(top.begin() + 4, top.begin() + 7), (std::vector<BYTE>{40, 50, 60}));
    // The 1 x 1 level is the mean of all six: an odd side drops no column.
    EXPECT_EQ(levelTexels(blank, 1)[0], (10 + 20 + 30 + 40 + 50 + 60) / 6);

    // A rectangle locks from its own corner and keeps the rest.
    RECT one = {2, 1, 3, 2};
    ASSERT_EQ(surface->LockRect(&locked, &one, 0), D3D_OK);
    *static_cast<BYTE*>(locked.pBits) = 77;
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    top = levelTexels(blank, 0);
    EXPECT_EQ(top[4 + 2], 77);
    EXPECT_EQ(top[4 + 1], 50);
    RECT outside = {2, 1, 4, 2};
    EXPECT_EQ(surface->LockRect(&locked, &outside, 0), D3DERR_INVALIDCALL);

    IDirect3DSurface9* missing = nullptr;
    EXPECT_EQ(texture->GetSurfaceLevel(2, &missing), D3DERR_INVALIDCALL);
    // The surface keeps its texture alive.
    texture->Release();
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(surface->UnlockRect(), D3D_OK);
    surface->Release();
}

TEST_F(TextureTest, BlankTexturesRefuseWhatTheDeviceCannotHold) {
    const struct {
        const char* what;
        UINT width, height;
        D3DFORMAT format;
        DWORD usage;
    } refused[] = {
        {"no width", 0, 2, D3DFMT_X8R8G8B8, 0},
        {"wider than GL allows", 1u << 20, 2, D3DFMT_X8R8G8B8, 0},
        {"a depth format", 2, 2, D3DFMT_D24S8, 0},
        {"a usage it does not offer", 2, 2, D3DFMT_X8R8G8B8, 0x1},
    };
    for (const auto& request : refused) {
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_EQ(D3DXCreateTexture(device, request.width, request.height, 0, request.usage,
                                    request.format, D3DPOOL_MANAGED, &texture),
                  D3DERR_INVALIDCALL)
            << request.what;
        EXPECT_EQ(texture, nullptr) << request.what;
    }
}

// While a large JPEG loads, memory holds its decoded image, the level being made from it and the
// driver's one copy of the chain (a third more than the image); afterwards the driver's copy and
// what the allocator keeps of the freed levels. A top level stored twice by the driver breaks
// both bounds.
TEST_F(TextureTest, ALargeJpegCostsItsImageAndOneChainWhileLoadingAndThenLittleMoreThanTheChain) {
    constexpr int SIDE = 4096;
    constexpr std::size_t IMAGE_BYTES = std::size_t{SIDE} * SIDE * 4;
    const std::vector<BYTE> jpeg = compressedRamp(SIDE, SIDE, TJSAMP_444);
    const std::string name = writeFile("large.jpg", jpeg.data(), jpeg.size());
    resetPeakResident();
    const std::size_t before = residentBytes("VmRSS:");

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, name.c_str(), &texture), D3D_OK);
    const std::size_t peak = residentBytes("VmHWM:") - before;
    const std::size_t after = residentBytes("VmRSS:") - before;
    RecordProperty("peak_mib", static_cast<int>(peak >> 20));
    RecordProperty("after_mib", static_cast<int>(after >> 20));
    EXPECT_LT(peak, 3 * IMAGE_BYTES) << (peak >> 20) << " MiB at the peak";
    EXPECT_LT(after, 2 * IMAGE_BYTES) << (after >> 20) << " MiB held after loading";
    texture->Release();
}

// A file read ahead gives the texture a call reading it would; one that cannot be read is read
// again by its call, which alone says where it looked.
TEST_F(TextureTest, AFileReadAheadLoadsAsReadByItsCallAndFailsAsItsCallWould) {
    const std::vector<BYTE> jpeg = compressedRamp(64, 48, TJSAMP_420);
    const std::string name = writeFile("ahead.jpg", jpeg.data(), jpeg.size());
    IDirect3DTexture9* read = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, name.c_str(), &read), D3D_OK);
    readTextureAhead(name.c_str());
    IDirect3DTexture9* readAhead = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, name.c_str(), &readAhead), D3D_OK);
    GlTexture* expected = glTexture(read);
    GlTexture* loaded = glTexture(readAhead);
    ASSERT_EQ(loaded->levels(), expected->levels());
    for (UINT level = 0; level < loaded->levels(); ++level) {
        EXPECT_EQ(levelTexels(loaded, level), levelTexels(expected, level)) << "level " << level;
    }
    read->Release();
    readAhead->Release();

    ::testing::internal::CaptureStderr();
    readTextureAhead("missing_ahead.jpg");
    IDirect3DTexture9* missing = nullptr;
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(device, "missing_ahead.jpg", &missing)));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(said.find("Looked for missing_ahead.jpg"), said.rfind("Looked for")) << said;
    EXPECT_NE(said.find("Looked for missing_ahead.jpg"), std::string::npos) << said;
}
