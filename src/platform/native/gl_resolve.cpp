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

// The caller saved the program this changes.
bool prepare(ResolveDraw& draw, GLsizei samples) {
    if (draw.program != 0 && draw.samples == samples) {
        return true;
    }
    const GLuint program = resolveProgram(samples);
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

// The scissor and stencil tests are off and colour writes on, as the device keeps them between
// its calls; the samples are fetched, so no sampler applies. The multisampled texture binding,
// which nothing else uses, goes back to none.
bool drawResolve(ResolveDraw& draw, GLuint texture, GLsizei samples) {
    if (!prepare(draw, samples)) {
        return false;
    }
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(draw.program);
    glBindVertexArray(draw.vertexArray);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    return true;
}
