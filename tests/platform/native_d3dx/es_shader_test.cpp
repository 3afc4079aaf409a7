// SPDX-License-Identifier: Zlib
// The shaders the web build compiles, compiled here by Mesa's GLSL ES 3.00 compiler on an
// OpenGL ES 3.0 context of the display, so that a fault in their ES form fails the desktop
// suite and not only the browser test.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gl/gl_helpers.h"
#include "platform/gl/text_shaders.h"
#include "platform/readers/effect_format.h"
#include "platform/readers/texture_probes.h"

namespace {

// Checks that shaders are accepted as GLSL ES without drawing anything. SetUp opens a hidden
// window and makes an ES context current, build turns a vertex and a fragment source into a
// program or a report, and TearDown takes the window and context down again. The effect test
// parses the asset file, looks up the two stages of each pass by name and builds them twice, once
// in ES form, which must link, and once in desktop form, which must not. The overlay test sends
// the text shaders through the same build.
class EsShaderTest : public testing::Test {
  protected:
    // Each assertion returns at once, leaving the later members null. GoogleTest still runs
    // TearDown after that, which is why it checks both pointers.
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(display != nullptr && *display != '\0')
            << "these tests need an X display: run them under Xvfb (scripts/test starts one)";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // SDL reads these attributes when the window and context are created, so they have to be
        // set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        window = SDL_CreateWindow("es", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << "no OpenGL ES 3.0 context: " << SDL_GetError();
        // Creating the context also made it current, and that is the one epoxy examines. A desktop
        // context could accept shaders that ES refuses.
        ASSERT_FALSE(epoxy_is_desktop_gl()) << "the context made is desktop GL";
    }

    void TearDown() override {
        // The context is deleted before the window it was made for.
        if (context != nullptr) {
            SDL_GL_DeleteContext(context);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        // The attributes are global to SDL. Without the reset, a later test in the same process
        // would ask for an ES context too.
        SDL_GL_ResetAttributes();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A program of the two sources, or 0 with the compiler's or linker's report in *report.
    static GLuint build(const std::string& vertexSource, const std::string& fragmentSource,
                        const std::vector<AttributeBinding>& attributes, std::string* report) {
        std::string log;
        const GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexSource.c_str(), &log);
        const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, fragmentSource.c_str(), &log);
        GLuint program = 0;
        // Linking needs both shaders, so after a failed compile program stays 0 and the log tells
        // why.
        if (vertex != 0 && fragment != 0) {
            program = linkProgram(vertex, fragment, attributes, &log);
        }
        // GL ignores the deletion of 0, so a failed compile needs no branch here. A shader still
        // attached to the program lives on until the program is deleted.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        *report = log;
        return program;
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// The reference points into the vector passed in, so that vector must outlive it. An unknown name
// throws, which ends the test as a failure.
const EffectSection& stageNamed(const std::vector<EffectSection>& stages, const std::string& name) {
    for (const EffectSection& stage : stages) {
        if (stage.name == name) {
            return stage;
        }
    }
    throw std::runtime_error("no stage " + name);
}

// The context takes only ES: the desktop form of the same effect is refused, so the passes
// below compile as GLSL ES and nothing else.
TEST_F(EsShaderTest, EveryPassOfTheProgramsEffectCompilesAndLinksAsGlslEsWithItsProbes) {
    const std::string path = VANTOREL_ASSET_DIR "/normal_mapping.fx";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::string error;
    const std::optional<EffectDescription> effect = parseEffect(text, path, &error);
    ASSERT_TRUE(effect) << error;
    // The locations come from the effect's own inputs, and the same list serves both the ES and
    // the desktop build of each pass.
    std::vector<AttributeBinding> attributes;
    for (const EffectInput& input : effect->inputs) {
        attributes.push_back({static_cast<GLuint>(input.location), input.name.c_str()});
    }
    // Counts what was really built, so that an effect without passes cannot let the test succeed
    // by looping over nothing.
    int passes = 0;
    for (const EffectTechnique& technique : effect->techniques) {
        for (const EffectPass& pass : technique.passes) {
            const EffectSection& vertex = stageNamed(effect->vertexStages, pass.vertexStage);
            // As the device compiles it, with the anisotropic samplers' probes.
            const EffectSection fragment =
                withTextureProbes(stageNamed(effect->fragmentStages, pass.fragmentStage),
                                  probedSamplers(*effect, 16));
            std::string report;
            const GLuint program =
                build(esStageSource(*effect, vertex, ShaderStage::Vertex),
                      esStageSource(*effect, fragment, ShaderStage::Fragment), attributes, &report);
            // The report has to be used here, because the desktop build below overwrites it. That
            // second build is expected to fail, and deleting its program 0 does nothing.
            EXPECT_NE(program, 0u) << technique.name << "/" << pass.name << ":\n" << report;
            glDeleteProgram(program);
            const GLuint desktop = build(stageSource(*effect, vertex),
                                         stageSource(*effect, fragment), attributes, &report);
            EXPECT_EQ(desktop, 0u) << "desktop GLSL 3.30 was taken by the ES context";
            glDeleteProgram(desktop);
            ++passes;
        }
    }
    EXPECT_GT(passes, 0);
}

TEST_F(EsShaderTest, TheOverlayTextShadersCompileAndLinkAsGlslEs) {
    std::string report;
    // The preamble is put in front of each text shader to form its ES source. The two attributes
    // take fixed locations here, where the effect test reads them from the file.
    const GLuint program = build(
        std::string(GLSL_ES_PREAMBLE) + TEXT_VERTEX_SHADER,
        std::string(GLSL_ES_PREAMBLE) + TEXT_FRAGMENT_SHADER,
        {{POSITION_LOCATION, "position"}, {ATLAS_POSITION_LOCATION, "atlasPosition"}}, &report);
    EXPECT_NE(program, 0u) << report;
    glDeleteProgram(program);
}

}  // namespace
