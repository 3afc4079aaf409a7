// SPDX-License-Identifier: Zlib
#pragma once

// Where desktop OpenGL 3.3 core and OpenGL ES 3.0 (WebGL 2) differ for the shared GL objects.
// Each drawing backend defines these for the GL it links (native/gl_dialect.cpp,
// web/gl_dialect.cpp); the objects above them are the same code on both.

#include <cstddef>
#include <string>
#include <vector>

#include "gl_api.h"
#include "platform/direct3d.h"
#include "platform/readers/effect_format.h"

// An effect stage as GLSL of this GL's shading language, with the effect's declarations.
std::string effectStageSource(const EffectDescription& effect, const EffectSection& stage,
                              ShaderStage kind);
// The first lines of a shader of the layer's own (the font's): version and precision.
const char* shaderPreamble();

// The current context's sample counts for a renderbuffer format, highest first.
std::vector<GLint> renderbufferSampleCounts(GLenum internalFormat);
// The current context's highest anisotropy, 0 without the anisotropic filtering extension.
GLint maxTextureAnisotropy();
void setClearDepth(GLfloat depth);
// Whether a multisampled back buffer of the window's size can be blitted straight into the
// window's own framebuffer, or must first be resolved into a single-sampled one.
bool blitsMultisampleIntoWindow();
// Reads the colour of the bound read framebuffer's lower-left width x height pixels as
// B, G, R, A bytes a pixel, rows packed and from the bottom up as GL has them.
void readFramebufferPixels(GLsizei width, GLsizei height, BYTE* pixels);
// Sampler uniform types this GL has beyond the ones both have (sampler2D, 3D, cube, shadow,
// array, the integer 2D ones).
bool isOtherSamplerType(GLenum type);

// Makes the storage of a texture of every level, for a format the device offers
// (X8R8G8B8, A8R8G8B8, L8), on the texture bound to GL_TEXTURE_2D.
void defineTextureLevels(D3DFORMAT format, UINT width, UINT height, UINT levels);
// Writes rows of texels as a locked surface lays them out (B, G, R, A bytes or one luminance
// byte each, rows pitch bytes apart) into a level of the texture bound to GL_TEXTURE_2D.
void uploadTextureRows(D3DFORMAT format, UINT level, UINT top, UINT width, UINT rows,
                       const BYTE* pixels, std::size_t pitch);
// Copies a level of the texture bound to GL_TEXTURE_2D out of GL in the same layout, where GL
// can hand texels back; null where it cannot, and then a texture keeps a copy of its levels.
using TextureLevelReader = void (*)(D3DFORMAT format, UINT level, BYTE* pixels, std::size_t pitch);
// Each backend defines it with a constant (a function or null), so it has no start-up order.
// NOLINTNEXTLINE(bugprone-dynamic-static-initializers)
extern const TextureLevelReader readTextureLevel;
