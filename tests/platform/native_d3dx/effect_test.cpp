// SPDX-License-Identifier: Zlib
#include <gmock/gmock.h>

#include "native_device_fixture.h"

using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Paints the quad with light.dir times tint. Line numbers matter to the error tests below.
const std::string PAINT_EFFECT = R"(// paints
@input position inPosition
@technique Paint
@pass only vertex=place fragment=paint cull=none
@technique TwoPasses
@pass first vertex=place fragment=paint
@pass second vertex=place fragment=paint
@technique Nothing
@common
struct Light { vec3 dir; float radius; };
@vertex place
in vec3 inPosition;
void main() { gl_Position = vec4(inPosition, 1.0); }
@fragment paint
uniform Light light;
uniform vec4 tint;
out vec4 fragmentColor;
void main() { fragmentColor = vec4(light.dir, 1.0) * tint; }
)";

// PAINT_EFFECT with one line replaced (1-based).
std::string withLine(int line, const std::string& text) {
    // Only the text between two newlines is swapped, so a one-line replacement leaves the number
    // of each other line as it was.
    std::string effect = PAINT_EFFECT;
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) {
        start = effect.find('\n', start) + 1;
    }
    effect.replace(start, effect.find('\n', start) - start, text);
    return effect;
}

// One row of the failure table. The report must begin with expectedStart, while expectedProblem
// may stand anywhere in it, and what only labels the trace of a failing row.
struct BrokenEffect {
    const char* what;
    std::string text;
    std::string expectedStart;  // file and line
    std::string expectedProblem;
};

// Holds the one effect a test works on, so that a test can stop at a failed assertion and still
// have it released.
class EffectTest : public NativeDeviceTest {
  protected:
    // The effect goes before the base fixture is torn down. It is still null in tests where
    // creation is meant to fail.
    void TearDown() override {
        if (effect != nullptr) {
            effect->Release();
        }
        NativeDeviceTest::TearDown();
    }

    // Draws the quad with the current technique and returns the centre pixel.
    Rgb paintedCentre() {
        // The uniforms must be set by now, since the colour drawn is their product. Clearing first
        // keeps an earlier picture from passing for this one.
        clear();
        bindFullScreenQuad();
        drawWith(effect, 2);
        return backBuffer().at(TARGET_WIDTH / 2, TARGET_HEIGHT / 2);
    }

    // The size is 4 bytes for each float, so three values make the 12 bytes of a vec3 and four the
    // 16 of a vec4. A failed assertion here leaves only this helper, and the test goes on.
    void setVector(const char* name, std::vector<float> values) {
        ASSERT_EQ(effect->SetValue(name, values.data(), static_cast<UINT>(values.size() * 4)),
                  D3D_OK)
            << name;
    }

    ID3DXEffect* effect = nullptr;
};

}  // namespace

TEST_F(EffectTest, FailuresNameTheFileTheLineAndTheProblem) {
    // Both stages compile, but give the uniform tint two types.
    std::string unlinked = withLine(
        13, "uniform float tint; void main() { gl_Position = vec4(inPosition * tint, 1.0); }");
    const BrokenEffect cases[] = {
        {"a directive's unknown state", withLine(4, "@pass only vertex=place zenable=true"),
         "test.fx(4): error:", "unknown pass state 'zenable'"},
        {"a pass naming a stage that does not exist",
         withLine(6, "@pass first vertex=nowhere fragment=paint"),
         "test.fx(6): error:", "no @vertex stage named 'nowhere'"},
        {"GLSL text before any section", withLine(1, "void main() {}"),
         "test.fx(1): error:", "outside a section"},
        {"a GLSL compile error", withLine(18, "void main() { fragmentColor = undefinedThing; }"),
         "test.fx(18", "undefinedThing"},
        {"a link error", unlinked, "test.fx(4): error: pass 'only' does not link", "tint"},
    };
    for (const BrokenEffect& broken : cases) {
        SCOPED_TRACE(broken.what);
        EXPECT_EQ(effectFrom(broken.text), nullptr);
        // effectFrom leaves its report in errorText, so this must be read before the next case
        // creates its effect.
        EXPECT_THAT(errorText, StartsWith(broken.expectedStart));
        EXPECT_THAT(errorText, HasSubstr(broken.expectedProblem));
    }
}

TEST_F(EffectTest, AnUnreadableFileFailsWithoutErrorText) {
    // The absent buffer is what tells a file that could not be read from one with mistakes in it,
    // which comes with a report.
    ID3DXBuffer* errors = nullptr;
    EXPECT_TRUE(FAILED(D3DXCreateEffectFromFileA(device, "missing.fx", nullptr, nullptr, 0, nullptr,
                                                 &effect, &errors)));
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(errors, nullptr);
}

TEST_F(EffectTest, AnOversizedFileFailsWithErrorTextThatNamesIt) {
    // 1u << 20 is 1,048,576 bytes, so with the effect in front the file is over the limit by the
    // length of PAINT_EFFECT. The slashes follow its last newline and form a GLSL comment, which
    // leaves the size as the only thing wrong.
    EXPECT_EQ(effectFrom(PAINT_EFFECT + std::string(1u << 20, '/')), nullptr);
    EXPECT_THAT(errorText, StartsWith("test.fx(1): error: the file is larger than 1 MiB"));
}

TEST_F(EffectTest, AnEffectRefusedForItsUniformsLeavesNoProgramInUse) {
    std::string volume = withLine(
        18,
        "uniform sampler3D volume; void main() { fragmentColor = texture(volume, vec3(0.5)); }");
    EXPECT_EQ(effectFrom(volume), nullptr);
    EXPECT_THAT(errorText, StartsWith("test.fx(4): error: sampler 'volume' is not a single"));
    // Starting from -1 shows that the 0 checked below was written by the query.
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
}

TEST_F(EffectTest, AStructMemberSetByItsDottedNameReachesTheShader) {
    effect = effectFrom(PAINT_EFFECT);
    ASSERT_NE(effect, nullptr) << errorText;
    // With a tint of 1 the direction is the colour: 0.25 * 255 = 63.75, 0.5 * 255 = 127.5 and 0.75
    // * 255 = 191.25, which gives 64, 128 and 191. The tolerance of 1 allows for rounding.
    setVector("light.dir", {0.25f, 0.5f, 0.75f});
    setVector("tint", {1, 1, 1, 1});
    Rgb centre = paintedCentre();
    EXPECT_NEAR(centre.r, 64, 1);
    EXPECT_NEAR(centre.g, 128, 1);
    EXPECT_NEAR(centre.b, 191, 1);
}

TEST_F(EffectTest, ParametersTheEffectLacksOrThatDoNotFitFailAndChangeNothing) {
    effect = effectFrom(PAINT_EFFECT);
    ASSERT_NE(effect, nullptr) << errorText;
    setVector("light.dir", {1, 0, 0});
    setVector("tint", {1, 1, 1, 1});
    // Its first values are green, while the direction set above is red, so a refused call that
    // wrote anyway would show in the pixel. It has room for the 16 bytes that one call passes.
    float big[5] = {0, 1, 0, 0, 0};
    D3DXMATRIX matrix = {};
    // The refusals in turn: a member the struct lacks, an unknown name, 16 bytes for a 12-byte
    // vec3, a matrix and then a texture for a vec4, and a null name.
    EXPECT_EQ(effect->SetValue("light.colour", big, 12), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetFloat("missing", 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetValue("light.dir", big, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetMatrix("tint", &matrix), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetTexture("tint", nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetFloat(nullptr, 1.0f), D3DERR_INVALIDCALL);
    Rgb centre = paintedCentre();
    EXPECT_EQ(centre.r, 255);
    EXPECT_EQ(centre.g, 0);
}

TEST_F(EffectTest, TechniquesAreFoundByNameAndAMissingOneCannotBeSet) {
    effect = effectFrom(PAINT_EFFECT);
    ASSERT_NE(effect, nullptr) << errorText;
    EXPECT_EQ(effect->GetTechniqueByName("NormalMappingSpotLighting"), nullptr);
    // A failed lookup gives null, and passing that straight on must fail too instead of clearing
    // the current technique.
    EXPECT_EQ(effect->SetTechnique(effect->GetTechniqueByName("NormalMappingSpotLighting")),
              D3DERR_INVALIDCALL);
    // A handle may also be the technique's name itself, so an unknown name is refused in the same
    // way as null.
    EXPECT_EQ(effect->SetTechnique("Missing"), D3DERR_INVALIDCALL);
    UINT passes = 0;
    // No technique has been set successfully yet, so the count of 1 comes from Paint, the first in
    // the file.
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 1u) << "the first technique stays current";
    EXPECT_EQ(effect->SetTechnique("TwoPasses"), D3DERR_INVALIDCALL) << "not between Begin and End";
    ASSERT_EQ(effect->End(), D3D_OK);

    const struct {
        const char* technique;
        // Nothing has no passes, yet Begin and End must still succeed on it.
        UINT passes;
    } techniques[] = {{"TwoPasses", 2}, {"Nothing", 0}, {"Paint", 1}};
    for (const auto& expected : techniques) {
        D3DXHANDLE handle = effect->GetTechniqueByName(expected.technique);
        ASSERT_NE(handle, nullptr) << expected.technique;
        ASSERT_EQ(effect->SetTechnique(handle), D3D_OK);
        ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
        EXPECT_EQ(passes, expected.passes) << expected.technique;
        // Passes count from 0, so the count itself is the first index out of range: 2 for
        // TwoPasses, 0 for Nothing. End succeeding afterwards shows that the refused call opened
        // no pass.
        EXPECT_EQ(effect->BeginPass(expected.passes), D3DERR_INVALIDCALL);
        EXPECT_EQ(effect->End(), D3D_OK);
    }
}

TEST_F(EffectTest, EndPutsBackTheStatesThePassesChanged) {
    // Each state asked for here is the opposite of what the checks after End expect, so a state
    // that was not put back is noticed.
    std::string text = withLine(4,
                                "@pass only vertex=place fragment=paint cull=none "
                                "depthtest=off depthwrite=off blend=alpha");
    effect = effectFrom(text);
    ASSERT_NE(effect, nullptr) << errorText;
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // Preset to the opposite of the expected answer. The second query starts from the false left
    // here, so both results must come from GL.
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_FALSE(depthWrites);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);

    // Checked only after End, which is the point by which the states must be back. The test does
    // not say whether EndPass or End restores them.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL)
        << "nothing draws outside a pass";
}

TEST_F(EffectTest, PassesAreOnlyEnteredInOrderBetweenBeginAndEnd) {
    effect = effectFrom(PAINT_EFFECT);
    ASSERT_NE(effect, nullptr) << errorText;
    UINT passes = 0;
    // The refused calls are mixed in with the valid ones, so the test also shows that a refusal
    // leaves the state alone: Begin still works after a stray BeginPass and End, and EndPass after
    // a second BeginPass.
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(effect->Begin(&passes, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->EndPass(), D3D_OK);
    EXPECT_EQ(effect->EndPass(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), D3D_OK);
}

// What the program sets each frame: a parameter the file lacks or types otherwise, and a
// missing technique, each warned about once however often they are set. A constant is no
// parameter, whatever its name.
TEST_F(EffectTest, EachParameterOrTechniqueTheFileLacksOrTypesOtherwiseIsWarnedAboutOnce) {
    // Appended text falls into the last section, so shade becomes a global constant of the
    // fragment stage paint.
    effect = effectFrom(PAINT_EFFECT + "const vec4 shade = vec4(1.0);\n");
    ASSERT_NE(effect, nullptr) << errorText;
    float values[4] = {};
    D3DXMATRIX matrix = {};
    // Capture starts once the effect exists, so the text compared below holds only what the
    // setters and the lookup print.
    testing::internal::CaptureStderr();
    // Three rounds make a repeated warning visible. The results are ignored because only the
    // printed text matters here.
    for (int frame = 0; frame < 3; ++frame) {
        effect->SetValue("tint", values, 16);
        effect->SetValue("light.dir", values, 12);
        // Declared, but used by no stage: the compiler dropped it, which is no fault.
        effect->SetFloat("light.radius", 1.0f);
        effect->SetValue("light.pos", values, 12);
        effect->SetValue("shade", values, 16);
        effect->SetMatrix("tint", &matrix);
        effect->SetTexture("tint", nullptr);
        // The 12-byte call above fits and prints nothing. This one asks for 16 bytes of the same
        // vec3 and earns the warning.
        effect->SetValue("light.dir", values, 16);
        effect->GetTechniqueByName("NormalMappingSpotLighting");
    }
    // The whole text is compared, so an extra line fails as well. Warnings come in the order of
    // the first faulty call, and tint gets a single line although both a matrix and a texture were
    // tried on it.
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "Vantorel: test.fx: warning: no parameter 'light.pos', which the program sets\n"
        "Vantorel: test.fx: warning: no parameter 'shade', which the program sets\n"
        "Vantorel: test.fx: warning: 'tint' is declared as vec4 (16 bytes), but the program sets a "
        "mat4\n"
        "Vantorel: test.fx: warning: 'light.dir' is declared as vec3 (12 bytes), but the program "
        "sets 16 bytes\n"
        "Vantorel: test.fx: warning: no technique 'NormalMappingSpotLighting', which the "
        "program draws with\n");
}
