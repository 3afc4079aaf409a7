// SPDX-License-Identifier: Zlib
// Desktop OpenGL 3.3 core for the shared GL objects: GLSL 3.30, clip depth 0 to 1 through
// glClipControl (so the effects' stages run as written), B, G, R, A texel rows taken as they
// are with a swizzle for the formats without alpha or colour, textures read back from GL.

#include <algorithm>

#include "platform/gl/gl_dialect.h"

std::string effectStageSource(const EffectDescription& effect, const EffectSection& stage,
                              ShaderStage) {
    return stageSource(effect, stage);
}

const char* shaderPreamble() {
    return GLSL_PREAMBLE;
}

std::vector<GLint> renderbufferSampleCounts(GLenum internalFormat) {
    GLint count = 0;
    glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_NUM_SAMPLE_COUNTS, 1, &count);
    std::vector<GLint> samples(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0) {
        glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_SAMPLES, count, samples.data());
    }
    return samples;
}

GLint maxTextureAnisotropy() {
    if (epoxy_gl_version() < 46 && !epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") &&
        !epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
        return 0;
    }
    GLfloat anisotropy = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    return static_cast<GLint>(anisotropy);
}

void setClearDepth(GLfloat depth) {
    glClearDepth(depth);
}

// The window's framebuffer has the back buffer's format, so one blit resolves and copies.
bool blitsMultisampleIntoWindow() {
    return true;
}

void readFramebufferPixels(GLsizei width, GLsizei height, BYTE* pixels) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
}

bool isOtherSamplerType(GLenum type) {
    return type == GL_SAMPLER_1D || type == GL_SAMPLER_2D_RECT || type == GL_SAMPLER_BUFFER;
}

namespace {

struct GlFormat {
    GLint internalFormat;
    GLenum format;
    GLint swizzle[4];
};

// 32-bit formats are B, G, R, A bytes in memory; X8R8G8B8 samples as opaque.
GlFormat glFormatOf(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_X8R8G8B8:
            return {GL_RGBA8, GL_BGRA, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
        case D3DFMT_L8:
            return {GL_R8, GL_RED, {GL_RED, GL_RED, GL_RED, GL_ONE}};
        default:
            return {GL_RGBA8, GL_BGRA, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
    }
}

UINT bytesPerTexel(D3DFORMAT format) {
    return format == D3DFMT_L8 ? 1 : 4;
}

// Rows go to GL in bands of at most this many bytes: a driver may stage what it is given in a
// copy of its own, which for a whole 8192 x 8192 level would cost another 256 MiB.
constexpr std::size_t UPLOAD_BAND_BYTES = std::size_t{16} << 20;

// Tells GL how rows of pitch bytes are laid out, and puts its defaults back afterwards.
class RowLayout {
  public:
    RowLayout(GLenum alignment, GLenum rowLength, std::size_t pitch, UINT bytesPerTexel)
        : alignment_(alignment), rowLength_(rowLength) {
        glPixelStorei(alignment_, 1);
        glPixelStorei(rowLength_, static_cast<GLint>(pitch / bytesPerTexel));
    }
    ~RowLayout() {
        glPixelStorei(alignment_, 4);
        glPixelStorei(rowLength_, 0);
    }
    RowLayout(const RowLayout&) = delete;
    RowLayout& operator=(const RowLayout&) = delete;

  private:
    GLenum alignment_;
    GLenum rowLength_;
};

void readBackLevel(D3DFORMAT format, UINT level, BYTE* pixels, std::size_t pitch) {
    RowLayout layout(GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, pitch, bytesPerTexel(format));
    glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), glFormatOf(format).format,
                  GL_UNSIGNED_BYTE, pixels);
}

}  // namespace

void defineTextureLevels(D3DFORMAT format, UINT width, UINT height, UINT levels) {
    const GlFormat gl = glFormatOf(format);
    for (UINT level = 0; level < levels; ++level) {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), gl.internalFormat,
                     static_cast<GLsizei>(std::max(width >> level, 1u)),
                     static_cast<GLsizei>(std::max(height >> level, 1u)), 0, gl.format,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, gl.swizzle);
}

void uploadTextureRows(D3DFORMAT format, UINT level, UINT top, UINT width, UINT rows,
                       const BYTE* pixels, std::size_t pitch) {
    RowLayout layout(GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, pitch, bytesPerTexel(format));
    const auto band = static_cast<UINT>(std::max<std::size_t>(UPLOAD_BAND_BYTES / pitch, 1));
    for (UINT done = 0; done < rows; done += band) {
        const UINT count = std::min(band, rows - done);
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, static_cast<GLint>(top + done),
                        static_cast<GLsizei>(width), static_cast<GLsizei>(count),
                        glFormatOf(format).format, GL_UNSIGNED_BYTE,
                        pixels + std::size_t{done} * pitch);
    }
}

const TextureLevelReader readTextureLevel = readBackLevel;
