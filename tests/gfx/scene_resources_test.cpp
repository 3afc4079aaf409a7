// SPDX-License-Identifier: Zlib
#include "gfx/scene_resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.h"
#include "camera/camera.h"
#include "gfx/device.h"
#include "gfx/release.h"
#include "platform/scripted/script.h"
#include "render/floor_buffers.h"

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace {

// A created device, with the log starting after it.
class SceneResources : public ::testing::Test {
  protected:
    // The client size is set before the device is created, and the projection test repeats its 960
    // : 540 ratio. Clearing the calls last leaves each test a log of its own calls, which the
    // exact list comparisons below depend on.
    void SetUp() override {
        clientWidth = 960;
        clientHeight = 540;
        ASSERT_TRUE(initD3D());
        script().calls.clear();
    }

    // Turns a throw into its text so that a test can compare it. A run without a throw gives "no
    // error", which matches no expected text; an exception that is not a runtime_error passes
    // through and fails the test.
    static std::string initApplicationError() {
        try {
            initApplication();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "no error";
    }

    // The names of the released objects in call order, cut from the log. ".Release()" is 10
    // characters long, so "texture(2x2).Release()" becomes "texture(2x2)". An object released
    // twice is listed twice.
    static std::vector<std::string> releases() {
        std::vector<std::string> released;
        for (const std::string& call : script().calls) {
            if (call.ends_with(".Release()")) {
                released.push_back(call.substr(0, call.size() - 10));
            }
        }
        return released;
    }
};

}  // namespace

TEST_F(SceneResources, LoadsEverythingInOrderAndSetsTheCameraUp) {
    initApplication();

    // These are prefixes, and "D3DXCreateTexture" also begins the two file loads. Were the null
    // texture not made, its entry would take the wood_color_map.jpg call and the next search would
    // find nothing, so the mistake still shows.
    const std::vector<std::string> creations = {
        "D3DXCreateFontA",
        "D3DXCreateTexture",
        "D3DXCreateTextureFromFileA(device, wood_color_map.jpg)",
        "D3DXCreateTextureFromFileA(device, wood_normal_map.jpg)",
        "D3DXCreateEffectFromFileA",
        "device.CreateVertexDeclaration",
        "device.CreateVertexBuffer"};
    int from = 0;
    for (const std::string& creation : creations) {
        SCOPED_TRACE(creation);
        const auto& calls = script().calls;
        // The search starts just past the previous match, so the order is checked and one call
        // cannot serve two entries. Other calls may lie between them.
        auto found = std::find_if(calls.begin() + from, calls.end(), [&](const std::string& call) {
            return call.starts_with(creation);
        });
        ASSERT_NE(found, calls.end());
        from = static_cast<int>(found - calls.begin()) + 1;
    }
    // The list is in name order, not creation order, and must match whole: a surface or an error
    // buffer left alive would fail it too.
    EXPECT_THAT(
        script().liveObjects(),
        ElementsAre("declaration", "device", "direct3d", "effect", "font", "texture(2x2)",
                    "texture(wood_color_map.jpg)", "texture(wood_normal_map.jpg)", "vertexBuffer"));
    EXPECT_EQ(camera.getBehavior(), FirstPerson);
    EXPECT_EQ(camera.getPosition().y, 1.0f);
    Camera expected;
    // The projection is compared element by element without a tolerance, so the program must pass
    // these same four arguments, with the ratio taken from the client size set in SetUp.
    expected.perspective(90.0f, 960.0f / 540.0f, 0.1f, 100.0f);
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 4; ++col) {
            EXPECT_EQ(camera.getProjectionMatrix()(row, col),
                      expected.getProjectionMatrix()(row, col));
        }
    }
}

TEST_F(SceneResources, EachFailingStepThrowsItsTextAndStopsTheLaterSteps) {
    struct Failure {
        const char* key;
        const char* text;
        const char* nextStep;
    };
    // A row names the call to fail, the text expected, and a prefix of the step that must not
    // follow. After a failed font the prefix "D3DXCreateTexture" rules out the null texture and
    // both file loads at once.
    const std::vector<Failure> failures = {
        {"D3DXCreateFontA", "Failed to create font.", "D3DXCreateTexture"},
        {"D3DXCreateTexture", "Failed to create null texture.", "D3DXCreateTextureFromFileA"},
        {"D3DXCreateTextureFromFileA(device, wood_color_map.jpg)",
         "Failed to load texture: wood_color_map.jpg.",
         "D3DXCreateTextureFromFileA(device, wood_normal_map.jpg)"},
        {"D3DXCreateTextureFromFileA(device, wood_normal_map.jpg)",
         "Failed to load texture: wood_normal_map.jpg.", "D3DXCreateEffectFromFileA"},
        {"D3DXCreateEffectFromFileA", "Failed to load shader: normal_mapping.fx.",
         "device.CreateVertexDeclaration"},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.key);
        // A scripted failure must be used up by the call it hits: the second round needs the font
        // that failed in the first.
        script().fail(failure.key);

        EXPECT_EQ(initApplicationError(), failure.text);

        EXPECT_THAT(script().callsStartingWith(failure.nextStep), IsEmpty());
        // The scene is taken down but the device stays, so the next round starts again from the
        // first step. The font has a release of its own here, apart from cleanupApplication.
        cleanupApplication();
        releaseObject(font);
        script().calls.clear();
    }
}

TEST_F(SceneResources, AnEffectThatDoesNotCompileReportsTheCompilerTextUnchanged) {
    // Two lines, to show that the line break is kept and nothing is put before the text. Without
    // compiler text the same failure gives "Failed to load shader: normal_mapping.fx.", as in the
    // table above.
    const std::string compilerText =
        "normal_mapping.fx(41): error: 'lightDir' undeclared\nnormal_mapping.fx: 1 error";
    script().effectErrors = compilerText;
    script().fail("D3DXCreateEffectFromFileA");

    EXPECT_EQ(initApplicationError(), compilerText);

    EXPECT_EQ(effect, nullptr);
    // The error buffer has to be released on the way to the throw, after its text has been copied
    // into the exception.
    EXPECT_TRUE(script().called("errors.Release()"));
    EXPECT_THAT(script().liveObjects(), Each(::testing::Ne("errors")));
}

TEST_F(SceneResources, TheCompilerTextEndsAtItsZeroByte) {
    // The length is given because a plain literal would end at the zero byte: 13 characters, the
    // zero and 11 stale ones make 25.
    script().effectErrors = std::string("line 3: error\0stale bytes", 25);
    script().fail("D3DXCreateEffectFromFileA");

    EXPECT_EQ(initApplicationError(), "line 3: error");
}

TEST_F(SceneResources, WarningsOfAnEffectThatCompilesAreDiscarded) {
    // The compiler fills the error buffer although the call succeeds, so loadEffect has to release
    // it on success as well, and must not take its presence for a failure.
    script().effectErrors = "normal_mapping.fx(12): warning: 'unused' is never read";

    EXPECT_TRUE(loadEffect());

    EXPECT_NE(effect, nullptr);
    EXPECT_TRUE(script().called("errors.Release()"));
    EXPECT_THAT(script().liveObjects(), Each(::testing::Ne("errors")));
}

TEST_F(SceneResources, TheEffectIsCreatedFromItsFileWithoutPreshadersOrCloning) {
    ASSERT_TRUE(initFont() && initNullTexture());
    // The font and null texture calls are dropped, since the list below must hold the effect's
    // creation and nothing else.
    script().calls.clear();

    EXPECT_TRUE(loadEffect());

    // 0x900 joins D3DXSHADER_NO_PRESHADER (0x100) and D3DXFX_NOT_CLONEABLE (0x800). No error text
    // is scripted, so no error buffer appears in the calls.
    EXPECT_THAT(script().calls,
                ElementsAre("D3DXCreateEffectFromFileA(device, normal_mapping.fx, null, null, "
                            "0x900, null)"));
    EXPECT_NE(effect, nullptr);
}

// The parameter pairs a GetVersion value with the font quality expected for it. This fixture has
// no SetUp, so the test creates the device itself.
class FontForVersion : public ::testing::TestWithParam<std::pair<DWORD, DWORD>> {};

// Each case runs in a process of its own: the quality is worked out once per run.
TEST_P(FontForVersion, UsesClearTypeOnFivePointOneAndFromSixOn) {
    const auto [version, quality] = GetParam();
    // The version must be in place before the first initFont, which fixes the quality for the rest
    // of the process.
    script().version = version;
    ASSERT_TRUE(initD3D());

    ASSERT_TRUE(initFont());

    EXPECT_EQ(script().fontRequest.quality, quality);
}

INSTANTIATE_TEST_SUITE_P(Versions, FontForVersion,
                         ::testing::Values(std::pair<DWORD, DWORD>{0x0005, ANTIALIASED_QUALITY},
                                           std::pair<DWORD, DWORD>{0x0105, CLEARTYPE_QUALITY},
                                           std::pair<DWORD, DWORD>{0x0205, ANTIALIASED_QUALITY},
                                           std::pair<DWORD, DWORD>{0x0305, ANTIALIASED_QUALITY},
                                           std::pair<DWORD, DWORD>{0x0006, CLEARTYPE_QUALITY},
                                           std::pair<DWORD, DWORD>{0x020A, CLEARTYPE_QUALITY},
                                           std::pair<DWORD, DWORD>{0x0104, ANTIALIASED_QUALITY}));

TEST_F(SceneResources, TheFontIsTenPointBoldArialForTheScreensDotsPerInch) {
    // Ten points are 10 * dpi / 72 pixels with the fraction dropped: 120 gives 16.67 and so -16,
    // not -17. A negative height asks for the character height instead of the cell height.
    const std::vector<std::pair<int, INT>> heights = {{96, -13}, {120, -16}, {144, -20}, {72, -10}};
    for (const auto& [dpi, height] : heights) {
        SCOPED_TRACE(dpi);
        script().dpi = dpi;

        ASSERT_TRUE(initFont());

        const Script::FontRequest& request = script().fontRequest;
        EXPECT_EQ(request.height, height);
        EXPECT_EQ(request.width, 0u);
        EXPECT_EQ(request.weight, 700u);
        EXPECT_EQ(request.mipLevels, 1u);
        EXPECT_EQ(request.italic, FALSE);
        EXPECT_EQ(request.charSet, 1u);
        EXPECT_EQ(request.outputPrecision, 0u);
        EXPECT_EQ(request.pitchAndFamily, 0u);
        EXPECT_EQ(request.faceName, "Arial");
        // Each round makes a new font in the same holder, so the last one is released first to
        // keep it from leaking.
        releaseObject(font);
    }
    // One for each of the four fonts: the screen's device context is given back every time.
    EXPECT_THAT(script().callsStartingWith("ReleaseDC"), SizeIs(4));
    // The quality is worked out once per run.
    EXPECT_THAT(script().callsStartingWith("GetVersion"), SizeIs(1));
}

TEST_F(SceneResources, ANewDotsPerInchRemakesTheFontOrKeepsTheOldOneWhenNoneCanBeMade) {
    initApplication();
    script().dpi = 192;
    script().calls.clear();

    remakeFont();

    // 10 * 192 / 72 is 26.67, cut to 26.
    EXPECT_EQ(script().fontRequest.height, -26);
    EXPECT_THAT(releases(), ElementsAre("font"));
    ASSERT_NE(font, nullptr);

    // The pointer is kept to prove that a failed remake leaves the very same font in place. That
    // works only if the new font is made before the old one is released.
    ID3DXFont* const kept = font;
    script().fail("D3DXCreateFontA");
    script().calls.clear();

    remakeFont();

    EXPECT_EQ(font, kept);
    EXPECT_THAT(releases(), IsEmpty());
}

TEST_F(SceneResources, WithoutTheScreensDeviceContextTheFontGetsTheDefaultHeight) {
    script().fail("GetDC");

    ASSERT_TRUE(initFont());

    // A height of 0 asks for the default size. With no device context there is nothing to query
    // (90 is LOGPIXELSY) and nothing to give back.
    EXPECT_EQ(script().fontRequest.height, 0);
    EXPECT_FALSE(script().called("GetDeviceCaps(null, 90)"));
    EXPECT_THAT(script().callsStartingWith("ReleaseDC"), IsEmpty());
}

TEST_F(SceneResources, TheNullTextureIsWhiteToTheFullPitchOfBothRows) {
    // Two pixels of four bytes fill a pitch of 8 exactly; a pitch of 16 leaves 8 bytes of padding
    // in each row. The padding must be white too, so 16 and then 32 bytes of 0xFF are expected.
    for (INT pitch : {8, 16}) {
        SCOPED_TRACE(pitch);
        script().surfacePitch = pitch;

        ASSERT_TRUE(initNullTexture());

        EXPECT_EQ(script().lastLockedSurface, std::vector<BYTE>(std::size_t{2} * pitch, 0xFF));
        EXPECT_THAT(script().calls,
                    ElementsAre("D3DXCreateTexture(device, 2, 2, 0, 0x0, 22, 1)",
                                "texture(2x2).GetSurfaceLevel(0)", "surface.LockRect(null, 0x0)",
                                "surface.UnlockRect()", "surface.Release()"));
        releaseObject(nullTexture);
        // The next round compares the whole log, so this round's calls, the texture's release
        // among them, must go.
        script().calls.clear();
    }
}

TEST_F(SceneResources, APartlyBuiltNullTextureIsReleasedBeforeReportingFailure) {
    // Each row gives the failing call and what must then be released, the newest first: a failed
    // lock lets go of the surface before the texture that owns it.
    const std::vector<std::pair<const char*, std::vector<std::string>>> failures = {
        {"D3DXCreateTexture", {}},
        {"texture(2x2).GetSurfaceLevel", {"texture(2x2)"}},
        {"surface.LockRect", {"surface", "texture(2x2)"}},
    };
    for (const auto& [key, released] : failures) {
        SCOPED_TRACE(key);
        script().fail(key);

        EXPECT_FALSE(initNullTexture());

        EXPECT_EQ(nullTexture, nullptr);
        EXPECT_EQ(releases(), released);
        // Only the two objects SetUp made are left.
        EXPECT_THAT(script().liveObjects(), ElementsAre("device", "direct3d"));
        script().calls.clear();
    }
}

TEST_F(SceneResources, ResetStopsAtTheFirstFailure) {
    initApplication();
    const std::vector<std::string> steps = {"effect.OnLostDevice()", "font.OnLostDevice()",
                                            "device.Reset(0, 0, 1)", "font.OnResetDevice()",
                                            "effect.OnResetDevice()"};
    // Keeps the reset steps: "Device()" ends both OnLostDevice() and OnResetDevice(), and the
    // second test picks up device.Reset with its arguments.
    auto resetCalls = [] {
        std::vector<std::string> calls;
        for (const std::string& call : script().calls) {
            if (call.find("Device()") != std::string::npos || call.starts_with("device.Reset")) {
                calls.push_back(call);
            }
        }
        return calls;
    };
    // With step n failing, the calls must be the first n + 1 steps. If device.Reset fails (index
    // 2), three calls are logged and neither OnResetDevice follows. Each retry starts again from
    // the first step.
    for (std::size_t failing = 0; failing < steps.size(); ++failing) {
        SCOPED_TRACE(steps[failing]);
        script().calls.clear();
        script().fail(steps[failing]);

        EXPECT_FALSE(resetDevice());

        EXPECT_EQ(resetCalls(),
                  std::vector<std::string>(steps.begin(), steps.begin() + failing + 1));
    }
    script().calls.clear();
    // No failure is pending any more, so all five steps run.
    EXPECT_TRUE(resetDevice());
    EXPECT_EQ(resetCalls(), steps);
}

TEST_F(SceneResources, ResetPassesThePresentParametersAsTheyStand) {
    initApplication();
    // The shared parameters are changed after the device was created, so the reset must read them
    // at the time of the call. Windowed FALSE shows as the final 0 in the logged call.
    presentParams.BackBufferWidth = 1920;
    presentParams.BackBufferHeight = 1080;
    presentParams.Windowed = FALSE;
    script().calls.clear();

    EXPECT_TRUE(resetDevice());

    EXPECT_TRUE(script().called("device.Reset(1920, 1080, 0)"));
    EXPECT_EQ(script().presentParams.MultiSampleType, presentParams.MultiSampleType);
    // Textures, declaration and vertex buffer survive the reset untouched.
    EXPECT_THAT(script().calls, Each(::testing::Not(::testing::HasSubstr("Create"))));
    EXPECT_THAT(script().calls, Each(::testing::Not(::testing::HasSubstr("Release"))));
}

TEST_F(SceneResources, CleanupReleasesEverythingInOrderAndEmptiesTheHolders) {
    initApplication();
    script().calls.clear();

    cleanup();

    // What was made from the device goes before the device, and direct3d goes last.
    EXPECT_THAT(
        releases(),
        ElementsAre("effect", "texture(wood_color_map.jpg)", "texture(wood_normal_map.jpg)",
                    "texture(2x2)", "declaration", "vertexBuffer", "font", "device", "direct3d"));
    EXPECT_THAT(script().liveObjects(), IsEmpty());
    // The emptied holders are what lets a second cleanup run without releasing anything again.
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(colorMap, nullptr);
    EXPECT_EQ(normalMap, nullptr);
    EXPECT_EQ(nullTexture, nullptr);
    EXPECT_EQ(floorVertexDeclaration, nullptr);
    EXPECT_EQ(floorVertexBuffer, nullptr);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(direct3d, nullptr);
}

TEST_F(SceneResources, CleanupAfterAFailedFontReleasesOnlyTheDeviceAndDirect3D) {
    // The font is the first step of initApplication, so its failure leaves just the device and
    // direct3d from SetUp.
    script().fail("D3DXCreateFontA");
    EXPECT_EQ(initApplicationError(), "Failed to create font.");
    script().calls.clear();

    cleanup();

    EXPECT_THAT(releases(), ElementsAre("device", "direct3d"));
}

TEST_F(SceneResources, CleanupTwiceReleasesNothingTheSecondTime) {
    initApplication();
    cleanup();
    script().calls.clear();

    cleanup();

    // Stricter than checking the releases: the second cleanup may make no logged call at all.
    EXPECT_THAT(script().calls, IsEmpty());
}
