// SPDX-License-Identifier: Zlib
#include "render/scene_drawing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "camera/camera.h"
#include "gfx/device.h"
#include "gfx/scene_resources.h"
#include "math/vector_checks.h"
#include "platform/scripted/script.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// The loaded scene, with the log starting after it.
class SceneDrawing : public ::testing::Test {
  protected:
    // The client size is in place before initD3D runs, and a failed initD3D ends SetUp there, so
    // initApplication never works without a device. The log is cleared last because loading adds
    // calls of its own, and the tests compare whole call lists.
    void SetUp() override {
        clientWidth = 960;
        clientHeight = 540;
        ASSERT_TRUE(initD3D());
        initApplication();
        script().calls.clear();
    }

    // Rebuilds a typed value from the raw bytes the scripted effect stored for a parameter. A name
    // that was never set makes at() throw, which fails the test, and the size check catches a
    // value sent as another type. T has to be trivially copyable, since memcpy fills it.
    template <typename T>
    static T received(const std::string& parameter) {
        const std::vector<BYTE>& bytes = script().effectValues.at(parameter);
        T value;
        EXPECT_EQ(bytes.size(), sizeof value) << parameter;
        std::memcpy(&value, bytes.data(), sizeof value);
        return value;
    }

    // The frame's calls on the device, the effect and the font, in order.
    static std::vector<std::string> drawingCalls() {
        // Filtering by prefix keeps the log's order and drops calls on other parts of the
        // platform, so the frame tests need not list them.
        std::vector<std::string> calls;
        for (const std::string& call : script().calls) {
            if (call.starts_with("device.") || call.starts_with("effect.") ||
                call.starts_with("font.")) {
                calls.push_back(call);
            }
        }
        return calls;
    }
};

// Compares exactly, without a tolerance, so it suits constants that are passed through and not
// colors that were computed. All four channels are checked even after one differs.
void expectColor(const Color4& actual, const Color4& expected) {
    EXPECT_EQ(actual.r, expected.r);
    EXPECT_EQ(actual.g, expected.g);
    EXPECT_EQ(actual.b, expected.b);
    EXPECT_EQ(actual.a, expected.a);
}

// Multiplies rows of a by columns of b, with the indices of Matrix4 starting at 1. The sums are
// added onto a fresh Matrix4, so this relies on its elements starting at zero. The order of the
// arguments matters: product(view, projection) is not product(projection, view).
Matrix4 product(const Matrix4& a, const Matrix4& b) {
    Matrix4 result;
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 4; ++col) {
            for (int k = 1; k <= 4; ++k) {
                result(row, col) += a(row, k) * b(k, col);
            }
        }
    }
    return result;
}

// Reduces two matrices to their greatest elementwise distance, so one comparison covers all 16
// elements. A result of 0 means that they are equal, and a small bound allows for rounding.
float largestDifference(const Matrix4& a, const Matrix4& b) {
    float largest = 0.0f;
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 4; ++col) {
            largest = std::max(largest, std::abs(a(row, col) - b(row, col)));
        }
    }
    return largest;
}

}  // namespace

// The expected height of 8 is half the radius of 16, and light.pos has to agree with LIGHT_POS.
// The test changes nothing first, so it sees the values that initialisation left behind.
TEST_F(SceneDrawing, TheLightIsPlacedFromItsRadiusBeforeTheProgramStarts) {
    expectVectorEq(LIGHT_POS, {0.0f, 8.0f, 0.0f});
    expectVectorEq(light.pos, LIGHT_POS);
    expectVectorEq(light.dir, {0.0f, -1.0f, 0.0f});
    EXPECT_EQ(light.radius, 16.0f);
}

// ElementsAre fixes both the order and the number of calls, and the unfiltered log is used, so one
// extra call of any kind fails the test. SetValue is logged with its size in bytes: 12 for three
// floats, 16 for four. The values themselves are checked in the next test.
TEST_F(SceneDrawing, UpdateEffectSetsTheTwentyParametersInOrder) {
    updateEffect();

    EXPECT_THAT(
        script().calls,
        ElementsAre(
            "effect.SetMatrix(worldMatrix)", "effect.SetMatrix(worldInverseTransposeMatrix)",
            "effect.SetMatrix(worldViewProjectionMatrix)", "effect.SetValue(cameraPos, 12)",
            "effect.SetValue(globalAmbient, 16)", "effect.SetValue(light.dir, 12)",
            "effect.SetValue(light.pos, 12)", "effect.SetValue(light.ambient, 16)",
            "effect.SetValue(light.diffuse, 16)", "effect.SetValue(light.specular, 16)",
            "effect.SetFloat(light.spotInnerCone, 0.523599)",
            "effect.SetFloat(light.spotOuterCone, 1.74533)", "effect.SetFloat(light.radius, 16)",
            "effect.SetValue(material.ambient, 16)", "effect.SetValue(material.diffuse, 16)",
            "effect.SetValue(material.emissive, 16)", "effect.SetValue(material.specular, 16)",
            "effect.SetFloat(material.shininess, 0)",
            "effect.SetTexture(colorMapTexture, texture(wood_color_map.jpg))",
            "effect.SetTexture(normalMapTexture, texture(wood_normal_map.jpg))"));
}

TEST_F(SceneDrawing, TheEffectReceivesTheLightMaterialAndCameraValues) {
    // Three different components, one of them negative, make a swapped axis or a lost sign visible
    // in cameraPos.
    camera.setPosition({1.5f, 2.0f, -3.0f});

    updateEffect();

    // The world matrix is the identity, and the inverse transpose of the identity is the identity
    // again, so both parameters are compared with the same matrix and no tolerance is needed.
    Matrix4 identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(largestDifference(received<Matrix4>("worldMatrix"), identity), 0.0f);
    EXPECT_EQ(largestDifference(received<Matrix4>("worldInverseTransposeMatrix"), identity), 0.0f);
    expectVectorEq(received<Vector3>("cameraPos"), {1.5f, 2.0f, -3.0f});
    expectColor(received<Color4>("globalAmbient"), {0, 0, 0, 1});
    expectVectorEq(received<Vector3>("light.dir"), {0, -1, 0});
    expectVectorEq(received<Vector3>("light.pos"), {0, 8, 0});
    for (const char* color : {"light.ambient", "light.diffuse", "light.specular"}) {
        SCOPED_TRACE(color);
        expectColor(received<Color4>(color), {1, 1, 1, 1});
    }
    // The stored bytes hold the full float, so the angles are compared exactly here, while the
    // call log shows them rounded, as in 0.523599.
    EXPECT_EQ(received<float>("light.spotInnerCone"), 0.52359879f);
    EXPECT_EQ(received<float>("light.spotOuterCone"), 1.74532926f);
    EXPECT_EQ(received<float>("light.radius"), 16.0f);
    expectColor(received<Color4>("material.ambient"), {0.2f, 0.2f, 0.2f, 1});
    expectColor(received<Color4>("material.diffuse"), {0.8f, 0.8f, 0.8f, 1});
    expectColor(received<Color4>("material.emissive"), {0, 0, 0, 1});
    expectColor(received<Color4>("material.specular"), {0, 0, 0, 1});
    EXPECT_EQ(received<float>("material.shininess"), 0.0f);
}

// The world matrix is the identity, so the combined matrix has to equal view times projection. The
// expected value comes from this file's own product(), independent of the multiplication under
// test.
TEST_F(SceneDrawing, WorldViewProjectionIsViewTimesProjection) {
    camera.lookAt({3.0f, 2.0f, -5.0f}, {0.0f, 0.0f, 1.0f});
    const Matrix4 viewProjection = product(camera.getViewMatrix(), camera.getProjectionMatrix());
    const Matrix4 projectionView = product(camera.getProjectionMatrix(), camera.getViewMatrix());
    // Guards the test itself: if both orders gave nearly the same matrix for this camera, the
    // final check would pass for either one. The gap of 0.1 is far above the 1e-6 allowed there.
    ASSERT_GT(largestDifference(viewProjection, projectionView), 0.1f);

    updateEffect();

    EXPECT_LT(largestDifference(received<Matrix4>("worldViewProjectionMatrix"), viewProjection),
              1e-6f);
}

TEST_F(SceneDrawing, TheColorMapFollowsTheFlagAtTheMomentOfTheUpdate) {
    // The flag goes on, off and on again, so both changes are covered and a texture chosen once
    // and then kept would fail. The normal map must stay the same throughout.
    for (bool disabled : {true, false, true}) {
        colorMapDisabled = disabled;

        updateEffect();

        EXPECT_EQ(script().effectTextures.at("colorMapTexture"),
                  disabled ? "texture(2x2)" : "texture(wood_color_map.jpg)");
        EXPECT_EQ(script().effectTextures.at("normalMapTexture"), "texture(wood_normal_map.jpg)");
    }
}

TEST_F(SceneDrawing, AFrameClearsDrawsEveryPassAndTheTextThenPresents) {
    // Two passes show that BeginPass, DrawPrimitive and EndPass repeat as a group, while Begin and
    // End surround them just once. With a single pass, a missing loop would go unnoticed.
    script().passCount = 2;

    renderFrame();

    EXPECT_THAT(
        drawingCalls(),
        ElementsAre("device.Clear(0, null, 0x3, 0x0, 1, 0)", "device.BeginScene()",
                    "effect.GetTechniqueByName(NormalMappingSpotLighting)",
                    "effect.SetTechnique(NormalMappingSpotLighting)",
                    "device.SetVertexDeclaration(declaration)",
                    "device.SetStreamSource(0, vertexBuffer, 0, 48)", "effect.Begin(0x0)",
                    "effect.BeginPass(0)", "device.DrawPrimitive(4, 0, 2)", "effect.EndPass()",
                    "effect.BeginPass(1)", "device.DrawPrimitive(4, 0, 2)", "effect.EndPass()",
                    "effect.End()", "font.DrawTextA(null, -1, {4, 2, 0, 0}, 0x40, 0xffffff00)",
                    "device.EndScene()", "device.Present(null, null, null, null)"));
}

TEST_F(SceneDrawing, AStepThatCannotStartSkipsOnlyWhatDependsOnIt) {
    // One row of the table: arrange scripts the failure just before the frame, and calls is the
    // complete list expected from that frame.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> calls;
    };
    const std::string clear = "device.Clear(0, null, 0x3, 0x0, 1, 0)";
    const std::string text = "font.DrawTextA(null, -1, {4, 2, 0, 0}, 0x40, 0xffffff00)";
    const std::string present = "device.Present(null, null, null, null)";
    // The calls made before the first pass, up to and including Begin. A case where Begin fails
    // expects exactly these and no End, because an effect that did not begin must not be ended.
    const std::vector<std::string> bind = {"effect.GetTechniqueByName(NormalMappingSpotLighting)",
                                           "effect.SetTechnique(NormalMappingSpotLighting)",
                                           "device.SetVertexDeclaration(declaration)",
                                           "device.SetStreamSource(0, vertexBuffer, 0, 48)",
                                           "effect.Begin(0x0)"};
    // Puts the floor's calls between the parts of a frame that do not depend on it, so those cases
    // also demand that the text is drawn and the frame is presented.
    auto frame = [&](std::vector<std::string> floor) {
        std::vector<std::string> calls = {clear, "device.BeginScene()"};
        calls.insert(calls.end(), floor.begin(), floor.end());
        calls.insert(calls.end(), {text, "device.EndScene()", present});
        return calls;
    };
    // Adds what follows a successful Begin. With zero passes that is End alone, so Begin and End
    // stay paired even when nothing is drawn.
    auto withBind = [&](std::vector<std::string> passes) {
        std::vector<std::string> floor = bind;
        floor.insert(floor.end(), passes.begin(), passes.end());
        return floor;
    };
    // A missing technique still leads to SetTechnique(null), and then the rest of the floor is
    // left out. A failing BeginScene leaves only Clear and the attempt itself: no text, no
    // EndScene and no Present.
    const std::vector<Case> cases = {
        {"missing technique", [] { script().fail("effect.GetTechniqueByName"); },
         frame({"effect.GetTechniqueByName(NormalMappingSpotLighting)",
                "effect.SetTechnique(null)"})},
        {"failing Begin", [] { script().fail("effect.Begin"); }, frame(bind)},
        {"zero passes", [] { script().passCount = 0; }, frame(withBind({"effect.End()"}))},
        {"failing first pass",
         [] {
             // The second pass shows that the loop goes on: pass 0 gets neither a draw nor an
             // EndPass, and pass 1 is drawn in full.
             script().passCount = 2;
             script().fail("effect.BeginPass(0)");
         },
         frame(withBind({"effect.BeginPass(0)", "effect.BeginPass(1)",
                         "device.DrawPrimitive(4, 0, 2)", "effect.EndPass()", "effect.End()"}))},
        {"failing BeginScene",
         [] { script().fail("device.BeginScene"); },
         {clear, "device.BeginScene()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the pass count that an earlier case may have changed. Scripted failures are not
        // reset here, so the table relies on a failure not lasting into the next case's frame.
        script().passCount = 1;
        c.arrange();

        renderFrame();

        EXPECT_THAT(drawingCalls(), ElementsAreArray(c.calls));
        // The log only grows, so without this the next case would also see this frame's calls.
        script().calls.clear();
    }
}
