// SPDX-License-Identifier: Zlib
#include "gfx/device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "platform/scripted/script.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Runs initD3D and chooseBestMultiSampleType against a scripted Direct3D that logs each call as
// text and fails on request. The fixture puts a window handle and a display format in place first,
// since initD3D takes both from outside. Tests then compare three things: the globals the code
// fills, the parameters and flags that reached device creation, and the call log. Several tests
// run many cases in one loop, so they clear the log or release objects between rounds to keep one
// case from showing in the next.
const HWND someWindow = reinterpret_cast<HWND>(0x1234);

// Zero width and height make Direct3D 9 take the back buffer size from the window's client area.
// The multisample fields are expected to be off, so this fits only tests that script no
// multisample support.
void expectWindowedPresentParams(const D3DPRESENT_PARAMETERS& p, D3DFORMAT displayFormat) {
    EXPECT_EQ(p.BackBufferWidth, 0u);
    EXPECT_EQ(p.BackBufferHeight, 0u);
    EXPECT_EQ(p.BackBufferFormat, displayFormat);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(p.MultiSampleQuality, 0u);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(p.hDeviceWindow, someWindow);
    EXPECT_EQ(p.Windowed, TRUE);
    EXPECT_EQ(p.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(p.Flags, D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
}

// Gives the log line of one support query for the default adapter, a hardware device and windowed
// mode. checkCall(D3DFMT_D24S8, 8) ends in "(0, 1, 75, 1, 8)".
std::string checkCall(D3DFORMAT format, DWORD samples) {
    return "direct3d.CheckDeviceMultiSampleType(0, 1, " + std::to_string(format) + ", 1, " +
           std::to_string(samples) + ")";
}

class InitD3D : public ::testing::Test {
  protected:
    void SetUp() override {
        windowHandle = someWindow;
        script().displayMode.Format = D3DFMT_A8R8G8B8;
    }
};

}  // namespace

TEST_F(InitD3D, CreatesAPureHardwareDeviceForTheWindowWithTheDisplayFormat) {
    ASSERT_TRUE(initD3D());

    EXPECT_NE(direct3d, nullptr);
    EXPECT_NE(device, nullptr);
    expectWindowedPresentParams(presentParams, D3DFMT_A8R8G8B8);
    expectWindowedPresentParams(script().presentParams, D3DFMT_A8R8G8B8);
    // 0x50 is hardware vertex processing (0x40) together with a pure device (0x10).
    EXPECT_EQ(script().behaviorFlags, 0x50u);
    std::vector<std::string> expected = {"Direct3DCreate9(32)",
                                         "direct3d.GetAdapterDisplayMode(0)"};
    // Nothing is scripted as supported, so the search runs through all 15 counts and asks for the
    // colour and the depth format at each, 30 queries in all.
    for (DWORD samples = 16; samples >= 2; --samples) {
        expected.push_back(checkCall(D3DFMT_A8R8G8B8, samples));
        expected.push_back(checkCall(D3DFMT_D24S8, samples));
    }
    expected.emplace_back("direct3d.CreateDevice(0, 1, 0x1234, 0x50)");
    expected.emplace_back("device.GetDeviceCaps()");
    // Comparing the whole log fixes the order too: the display mode is read before the search that
    // needs its format, and the caps only once a device exists.
    EXPECT_EQ(script().calls, expected);
}

TEST_F(InitD3D, FallsBackToSoftwareVertexProcessingWithTheSameParameters) {
    script().fail("direct3d.CreateDevice");

    ASSERT_TRUE(initD3D());

    EXPECT_THAT(script().callsStartingWith("direct3d.CreateDevice"),
                ElementsAre("direct3d.CreateDevice(0, 1, 0x1234, 0x50)",
                            "direct3d.CreateDevice(0, 1, 0x1234, 0x20)"));
    // 0x20 is software vertex processing, which excludes both the hardware and the pure flag.
    EXPECT_EQ(script().behaviorFlags, 0x20u);
    expectWindowedPresentParams(script().presentParams, D3DFMT_A8R8G8B8);
    EXPECT_NE(device, nullptr);
}

TEST_F(InitD3D, FailuresLeaveBothHoldersEmptyAndNothingAlive) {
    // Device creation has to fail twice, because a single failure is met by the software attempt.
    const std::vector<std::pair<std::string, int>> failures = {
        {"Direct3DCreate9", 1},
        {"direct3d.GetAdapterDisplayMode", 1},
        {"direct3d.CreateDevice", 2},
    };
    for (const auto& [key, times] : failures) {
        SCOPED_TRACE(key);
        script().fail(key, E_FAIL, times);

        EXPECT_FALSE(initD3D());

        EXPECT_EQ(direct3d, nullptr);
        EXPECT_EQ(device, nullptr);
        EXPECT_THAT(script().liveObjects(), IsEmpty());
        EXPECT_FALSE(script().called("device.GetDeviceCaps()"));
        script().calls.clear();
    }
}

TEST_F(InitD3D, BothDeviceCreationsFailingTriesNoThirdCombination) {
    script().fail("direct3d.CreateDevice", E_FAIL, 2);

    EXPECT_FALSE(initD3D());

    EXPECT_EQ(script().callsStartingWith("direct3d.CreateDevice").size(), 2u);
    // With the interface's release as the last call, no further attempt can have followed the
    // second refusal.
    EXPECT_EQ(script().calls.back(), "direct3d.Release()");
}

struct MultisampleCase {
    const char* name;
    // Number of quality levels by format and sample count. A pair left out is unsupported, which
    // differs from a pair present with zero levels.
    std::map<std::pair<D3DFORMAT, DWORD>, DWORD> qualities;
    D3DMULTISAMPLE_TYPE type;
    DWORD quality;
    UINT samples;
};

TEST_F(InitD3D, ChoosesTheMostSamplesBothFormatsSupportWithEqualQualityCounts) {
    const D3DFORMAT color = D3DFMT_A8R8G8B8;
    const D3DFORMAT depth = D3DFMT_D24S8;
    // Quality is the last level, counted from zero: 4 levels give 3. Sixteen samples with 2 levels
    // against 1 are refused, so that case falls to six. Zero levels on both sides still count as
    // support, and the quality stays 0 instead of wrapping below it.
    const std::vector<MultisampleCase> cases = {
        {"eight samples, four qualities",
         {{{color, 8}, 4}, {{depth, 8}, 4}, {{color, 4}, 2}},
         static_cast<D3DMULTISAMPLE_TYPE>(8),
         3,
         8},
        {"sixteen without depth-stencil support",
         {{{color, 16}, 1}, {{color, 15}, 1}, {{depth, 15}, 1}},
         static_cast<D3DMULTISAMPLE_TYPE>(15),
         0,
         15},
        {"unequal quality counts",
         {{{color, 16}, 2}, {{depth, 16}, 1}, {{color, 6}, 1}, {{depth, 6}, 1}},
         static_cast<D3DMULTISAMPLE_TYPE>(6),
         0,
         6},
        {"zero quality levels on both",
         {{{color, 4}, 0}, {{depth, 4}, 0}},
         static_cast<D3DMULTISAMPLE_TYPE>(4),
         0,
         4},
        {"the non-maskable type is never tried",
         {{{color, 1}, 1}, {{depth, 1}, 1}},
         D3DMULTISAMPLE_NONE,
         0,
         1},
        {"nothing supported", {}, D3DMULTISAMPLE_NONE, 0, 1},
    };
    for (const MultisampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        script().multisampleQualities = c.qualities;
        // No case expects these starting values, so a result the search fails to write shows up.
        D3DMULTISAMPLE_TYPE type = D3DMULTISAMPLE_2_SAMPLES;
        DWORD quality = 99;
        direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        // Drops the creation call, so that the count below covers the queries alone.
        script().calls.clear();

        chooseBestMultiSampleType(color, depth, TRUE, type, quality);

        EXPECT_EQ(type, c.type);
        EXPECT_EQ(quality, c.quality);
        EXPECT_EQ(msaaSamples, c.samples);
        // The search stops at the first count it accepts, or at 2 when it accepts none. For 15
        // samples that makes (16 - 15 + 1) * 2 = 4 queries, and for none 30.
        const DWORD lowestTried = c.type == D3DMULTISAMPLE_NONE ? 2 : DWORD{c.type};
        EXPECT_EQ(script().calls.size(), (16 - lowestTried + 1) * 2);
        EXPECT_EQ(script().calls.back(), checkCall(depth, lowestTried));
        direct3d->Release();
    }
}

TEST_F(InitD3D, WritesTheSearchResultIntoThePresentParameters) {
    script().multisampleQualities = {{{D3DFMT_A8R8G8B8, 8}, 4}, {{D3DFMT_D24S8, 8}, 4}};

    ASSERT_TRUE(initD3D());

    // Read from what device creation received, so the search must have run before it.
    EXPECT_EQ(script().presentParams.MultiSampleType, static_cast<D3DMULTISAMPLE_TYPE>(8));
    EXPECT_EQ(script().presentParams.MultiSampleQuality, 3u);
    EXPECT_EQ(msaaSamples, 8u);
}

TEST_F(InitD3D, AnisotropyComesFromTheCapsOnlyWhenTheDeviceFiltersAnisotropically) {
    // Each caps value lists the raster caps, then MaxAnisotropy. The third case reports 16 without
    // the anisotropy bit and must still give 1.
    const std::vector<std::pair<D3DCAPS9, UINT>> cases = {
        {{D3DPRASTERCAPS_ANISOTROPY, 16}, 16},
        {{D3DPRASTERCAPS_ANISOTROPY | 0x1, 4}, 4},
        {{0x1, 16}, 1},
        {{0, 0}, 1},
    };
    for (const auto& [caps, expected] : cases) {
        SCOPED_TRACE(caps.MaxAnisotropy);
        script().caps = caps;

        ASSERT_TRUE(initD3D());

        EXPECT_EQ(maxAnisotropy, expected);
        // The next round calls initD3D again, so this round's objects are given back first.
        device->Release();
        direct3d->Release();
    }
}

TEST_F(InitD3D, UnreadableCapsStillSucceedAndLeaveTheAnisotropyAtZero) {
    script().fail("device.GetDeviceCaps");

    EXPECT_TRUE(initD3D());

    // Zero stays distinct from the 1 given to a device that was asked and has no anisotropic
    // filtering.
    EXPECT_EQ(maxAnisotropy, 0u);
}
