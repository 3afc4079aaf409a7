// SPDX-License-Identifier: Zlib
// WebGL 2 (OpenGL ES 3.0) for the shared GL objects: GLSL ES 3.00 stages with ES's clip depth,
// R, G, B, A texel rows (WebGL takes no B, G, R, A rows and has no swizzle), no reading a
// texture back, and a canvas that takes no multisampled blit.

#include <algorithm>
#include <cstring>

#include "platform/gl/gl_dialect.h"
#include "platform/gl/resolve_draw.h"
#include "platform/web/backend.h"

std::string effectStageSource(const EffectDescription& effect, const EffectSection& stage,
                              ShaderStage kind) {
    return esStageSource(effect, stage, kind);
}

const char* shaderPreamble() {
    return GLSL_ES_PREAMBLE;
}

std::vector<GLint> renderbufferSampleCounts(GLenum internalFormat) {
    // The browser answers only GL_SAMPLES, highest first; unused entries stay 0.
    std::vector<GLint> samples(16, 0);
    glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_SAMPLES,
                          static_cast<GLsizei>(samples.size()), samples.data());
    samples.erase(std::remove(samples.begin(), samples.end(), 0), samples.end());
    return samples;
}

GLint maxTextureAnisotropy() {
    const WebBackend* backend = webBackend();
    if (backend == nullptr || !backend->anisotropyAvailable) {
        return 0;
    }
    GLfloat anisotropy = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    return static_cast<GLint>(anisotropy);
}

void setClearDepth(GLfloat depth) {
    glClearDepthf(depth);
}

// The canvas's drawing buffer has no alpha and is not multisampled as the back buffer is.
bool blitsMultisampleIntoWindow() {
    return false;
}

// WebGL 2 has no multisampled textures: the back buffer's colour is a renderbuffer, resolved
// by a blit.
GLuint attachMultisampleColorTexture(GLsizei, GLsizei, GLsizei) {
    return 0;
}

bool drawResolve(ResolveDraw&, GLuint, GLsizei) {
    return false;
}

// WebGL reads R, G, B, A bytes only: red and blue swap places afterwards.
void readFramebufferPixels(GLsizei width, GLsizei height, BYTE* pixels) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    BYTE* const end = pixels + std::size_t{4} * static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height);
    for (BYTE* pixel = pixels; pixel != end; pixel += 4) {
        std::swap(pixel[0], pixel[2]);
    }
}

bool isOtherSamplerType(GLenum) {
    return false;
}

// Luminance samples as grey, as L8 does; the rest as RGBA.
static GLenum glFormatOf(D3DFORMAT format) {
    return format == D3DFMT_L8 ? GL_LUMINANCE : GL_RGBA;
}

void defineTextureLevels(D3DFORMAT format, UINT width, UINT height, UINT levels) {
    const GLenum gl = glFormatOf(format);
    for (UINT level = 0; level < levels; ++level) {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(gl),
                     static_cast<GLsizei>(std::max(width >> level, 1u)),
                     static_cast<GLsizei>(std::max(height >> level, 1u)), 0, gl, GL_UNSIGNED_BYTE,
                     nullptr);
    }
}

// Packed rows for GL: B, G, R, A become R, G, B, A, and X8R8G8B8 samples as opaque.
void uploadTextureRows(D3DFORMAT format, UINT level, UINT top, UINT width, UINT rows,
                       const BYTE* pixels, std::size_t pitch) {
    const UINT texel = format == D3DFMT_L8 ? 1 : 4;
    std::vector<BYTE> packed(std::size_t{width} * rows * texel);
    for (UINT y = 0; y < rows; ++y) {
        const BYTE* from = pixels + y * pitch;
        BYTE* to = packed.data() + std::size_t{y} * width * texel;
        if (texel == 1) {
            std::memcpy(to, from, width);
            continue;
        }
        for (UINT x = 0; x < width; ++x, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = format == D3DFMT_X8R8G8B8 ? 0xFF : from[3];
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, static_cast<GLint>(top),
                    static_cast<GLsizei>(width), static_cast<GLsizei>(rows), glFormatOf(format),
                    GL_UNSIGNED_BYTE, packed.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// WebGL reads no texture back: textures keep a copy of their levels instead.
const TextureLevelReader readTextureLevel = nullptr;
