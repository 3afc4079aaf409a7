// SPDX-License-Identifier: Zlib
// Desktop GL's multisampled textures for the back buffer, and the draw that resolves one into
// the window: one triangle over the whole target whose fragments average their pixel's
// samples in order, as the driver's own resolve does.

#include <string>

#include "platform/gl/gl_dialect.h"
#include "platform/gl/gl_helpers.h"
#include "platform/gl/resolve_draw.h"

namespace {

constexpr const char* RESOLVE_VERTEX_SHADER = R"(void main() {
    // Corners (-1, -1), (3, -1) and (-1, 3): the triangle covers the whole target.
    gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1), 0.0,
                       1.0);
}
)";

// The sample count is a constant of the program, so the fetches unroll.
std::string resolveFragmentShader(GLsizei samples) {
    return "const int SAMPLES = " + std::to_string(samples) + R"(;
uniform sampler2DMS backBuffer;
out vec4 fragment;
void main() {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 sum = texelFetch(backBuffer, pixel, 0);
    for (int i = 1; i < SAMPLES; ++i) {
        sum += texelFetch(backBuffer, pixel, i);
    }
    fragment = sum * (1.0 / float(SAMPLES));
}
)";
}

GLuint resolveProgram(GLsizei samples) {
    const std::string vertexSource = std::string(shaderPreamble()) + RESOLVE_VERTEX_SHADER;
    const std::string fragmentSource = shaderPreamble() + resolveFragmentShader(samples);
    GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexSource.c_str(), nullptr);
    GLuint fragment = compileShader(GL_FRAGMENT_SHADER, fragmentSource.c_str(), nullptr);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0) {
        program = linkProgram(vertex, fragment, {}, nullptr);
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (program != 0) {
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "backBuffer"), 0);
    }
    return program;
}

bool prepare(ResolveDraw& draw, GLsizei samples) {
    if (draw.program != 0 && draw.samples == samples) {
        return true;
    }
    GLint previousProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    const GLuint program = resolveProgram(samples);
    glUseProgram(static_cast<GLuint>(previousProgram));
    if (program == 0) {
        return false;
    }
    glDeleteProgram(draw.program);
    draw.program = program;
    draw.samples = samples;
    if (draw.vertexArray == 0) {
        glGenVertexArrays(1, &draw.vertexArray);
    }
    return true;
}

// The device state the draw changes, put back afterwards.
struct ResolveState {
    GLboolean blend, depthTest, stencilTest, cullFace;
    GLboolean colorMask[4];
    GLint viewport[4];
    GLint program, vertexArray, activeTexture, texture, sampler;

    void save() {
        blend = glIsEnabled(GL_BLEND);
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        stencilTest = glIsEnabled(GL_STENCIL_TEST);
        cullFace = glIsEnabled(GL_CULL_FACE);
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D_MULTISAMPLE, &texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    }

    void restore() const {
        setCapability(GL_BLEND, blend == GL_TRUE);
        setCapability(GL_DEPTH_TEST, depthTest == GL_TRUE);
        setCapability(GL_STENCIL_TEST, stencilTest == GL_TRUE);
        setCapability(GL_CULL_FACE, cullFace == GL_TRUE);
        glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glUseProgram(static_cast<GLuint>(program));
        glBindVertexArray(static_cast<GLuint>(vertexArray));
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, static_cast<GLuint>(texture));
        glBindSampler(0, static_cast<GLuint>(sampler));
        glActiveTexture(static_cast<GLenum>(activeTexture));
    }
};

}  // namespace

// Fixed sample locations, as a multisampled renderbuffer beside it in the framebuffer has.
GLuint attachMultisampleColorTexture(GLsizei width, GLsizei height, GLsizei samples) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA8, width, height, GL_TRUE);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, texture,
                           0);
    return texture;
}

bool drawResolve(ResolveDraw& draw, GLuint texture, GLsizei samples, GLsizei width,
                 GLsizei height) {
    if (!prepare(draw, samples)) {
        return false;
    }
    ResolveState saved;
    saved.save();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, width, height);
    glUseProgram(draw.program);
    glBindVertexArray(draw.vertexArray);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
    glBindSampler(0, 0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    saved.restore();
    return true;
}
