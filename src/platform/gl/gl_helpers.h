// SPDX-License-Identifier: Zlib
#pragma once

// Small GL steps that the device, effect, font, geometry and texture objects share: error
// checks, shader compile and link reports, and the state they save and put back around a draw.
// Backend-internal.

#include "gl_api.h"

#include <span>
#include <string>

#include "platform/direct3d.h"

// Whether GL reported an error since the last call; a creation step calls it once before and
// once after the call it checks. Reads at most a few codes, since a lost context may keep
// reporting one.
bool glReportedError();

// Turns a capability on or off, as a saved flag or a pass state says.
void setCapability(GLenum capability, bool on);

// One 8-bit channel of a colour, at shift 16 (red), 8 (green), 0 (blue) or 24 (alpha), in 0..1.
GLfloat colorChannel(D3DCOLOR color, int shift);

// The separate colour and alpha blend functions, as glBlendFuncSeparate takes them.
struct BlendFunctions {
    GLint sourceColor = GL_ONE;
    GLint destinationColor = GL_ZERO;
    GLint sourceAlpha = GL_ONE;
    GLint destinationAlpha = GL_ZERO;

    void apply() const;
};

// The render states that effects' passes and the device's defaults set, with the program in use.
// The defaults are GL's own in a new context.
struct RenderStates {
    bool cullFace = false;
    GLenum cullFaceMode = GL_BACK;
    GLenum frontFace = GL_CCW;
    bool depthTest = false;
    bool depthWrite = true;
    bool blend = false;
    BlendFunctions blendFunctions;
    GLuint program = 0;
};

// The render states as the device and its objects last set them, so that no call has to ask GL
// for them. Every change that outlasts a call goes through here; a draw that saves and puts
// back GL's own state (SavedDrawState) leaves the cache as it was, except for the blend
// functions, which it does not put back and so sets here.
class RenderStateCache {
  public:
    const RenderStates& current() const { return states_; }

    // Sets every state in GL as states holds it: after a new context and when an effect puts
    // back what it found.
    void apply(const RenderStates& states);
    // GL_CULL_FACE, GL_DEPTH_TEST or GL_BLEND.
    void setCapability(GLenum capability, bool on);
    void setCulling(GLenum cullFaceMode, GLenum frontFace);
    void setDepthWrite(bool on);
    void setBlendFunctions(const BlendFunctions& functions);
    void useProgram(GLuint program);

  private:
    RenderStates states_;
};

// The state that the layer's own draws (the text overlay, the multisample resolve) change,
// read by save and put back by restore: capabilities the effects' passes set, the program, the
// vertex array, and texture unit 0's texture and sampler. What the device keeps fixed between
// its calls (see device.h) is not read: the scissor and stencil tests off, colour writes on,
// texture unit 0 active, the viewport over the back buffer. Nor are the blend functions: every
// draw that blends sets its own.
struct SavedDrawState {
    GLboolean blend = GL_FALSE;
    GLboolean depthTest = GL_FALSE;
    GLboolean cullFace = GL_FALSE;
    GLint program = 0;
    GLint vertexArray = 0;
    GLint texture = 0;
    GLint sampler = 0;

    void save();
    void restore() const;
};

// Source over destination by the source's alpha, with the destination's alpha kept coverable.
inline constexpr BlendFunctions ALPHA_BLENDING{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                               GL_ONE_MINUS_SRC_ALPHA};

// A compiled shader of kind, or 0 when the source does not compile; then log, when given,
// receives the compiler's report.
GLuint compileShader(GLenum kind, const char* source, std::string* log);

struct AttributeBinding {
    GLuint location;
    const char* name;
};

// A program linked from the two stages with the named inputs at their locations, or 0 when
// they do not link; then log, when given, receives the linker's report. The stages are
// detached either way and remain the caller's to delete.
GLuint linkProgram(GLuint vertex, GLuint fragment, std::span<const AttributeBinding> attributes,
                   std::string* log);
