// SPDX-License-Identifier: Zlib
#include "platform/gl/gl_helpers.h"

#include <algorithm>

bool glReportedError() {
    bool reported = false;
    // Each glGetError call returns and clears one recorded code, so the loop drains them: two
    // pending codes take three calls. It stops after eight even if codes keep coming.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
        reported = true;
    }
    return reported;
}

void setCapability(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

GLfloat colorChannel(D3DCOLOR color, int shift) {
    return static_cast<GLfloat>((color >> shift) & 0xFF) / 255.0f;
}

// Changes GL only. A change that the cache should know of goes through
// RenderStateCache::setBlendFunctions, which calls this and records the values.
void BlendFunctions::apply() const {
    glBlendFuncSeparate(static_cast<GLenum>(sourceColor), static_cast<GLenum>(destinationColor),
                        static_cast<GLenum>(sourceAlpha), static_cast<GLenum>(destinationAlpha));
}

// Each state is sent even if the cache already holds the same value, because a new context does
// not share the cache's view. Passing current() itself works too, as each setter then stores back
// what it read.
void RenderStateCache::apply(const RenderStates& states) {
    setCapability(GL_CULL_FACE, states.cullFace);
    setCulling(states.cullFaceMode, states.frontFace);
    setCapability(GL_DEPTH_TEST, states.depthTest);
    setDepthWrite(states.depthWrite);
    setCapability(GL_BLEND, states.blend);
    setBlendFunctions(states.blendFunctions);
    useProgram(states.program);
}

// The leading :: picks the free function; without it the method would call itself without end. A
// capability outside the three cases still reaches GL but is not recorded, so current() does not
// show it.
void RenderStateCache::setCapability(GLenum capability, bool on) {
    ::setCapability(capability, on);
    switch (capability) {
        case GL_CULL_FACE:
            states_.cullFace = on;
            break;
        case GL_DEPTH_TEST:
            states_.depthTest = on;
            break;
        case GL_BLEND:
            states_.blend = on;
            break;
        default:
            break;
    }
}

void RenderStateCache::setCulling(GLenum cullFaceMode, GLenum frontFace) {
    glCullFace(cullFaceMode);
    glFrontFace(frontFace);
    states_.cullFaceMode = cullFaceMode;
    states_.frontFace = frontFace;
}

// GL applies the depth mask to depth clears as well as draws, so a clear has no effect on depth
// while this is off.
void RenderStateCache::setDepthWrite(bool on) {
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    states_.depthWrite = on;
}

void RenderStateCache::setBlendFunctions(const BlendFunctions& functions) {
    functions.apply();
    states_.blendFunctions = functions;
}

// GlDevice::programInUse reads the recorded program; recording 0 makes it fall back to asking GL.
void RenderStateCache::useProgram(GLuint program) {
    glUseProgram(program);
    states_.program = program;
}

// Reads from GL rather than the cache, so a program the caller put in use directly is kept too.
// The texture and sampler queries answer for the active texture unit, which must be unit 0 to
// match restore.
void SavedDrawState::save() {
    blend = glIsEnabled(GL_BLEND);
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    cullFace = glIsEnabled(GL_CULL_FACE);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
}

// Uses the free setCapability and plain GL calls, bypassing the cache, since GL returns to what it
// was before save. Without a save first, it would set the members' defaults.
void SavedDrawState::restore() const {
    setCapability(GL_BLEND, blend == GL_TRUE);
    setCapability(GL_DEPTH_TEST, depthTest == GL_TRUE);
    setCapability(GL_CULL_FACE, cullFace == GL_TRUE);
    glUseProgram(static_cast<GLuint>(program));
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glBindSampler(0, static_cast<GLuint>(sampler));
}

// The reports end in a zero byte that GL counts in their length but not in what it wrote.
static std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one byte is allocated even when GL reports no log. For a three-character report the
    // length is 4 and written is 3, so the resize drops the zero byte; with no report the result
    // is an empty string.
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), &written, log.data());
    log.resize(static_cast<std::size_t>(written));
    return log;
}

// Works as shaderLog does, through the program queries, since shaders and programs keep separate
// logs.
static std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), &written, log.data());
    log.resize(static_cast<std::size_t>(written));
    return log;
}

GLuint compileShader(GLenum kind, const char* source, std::string* log) {
    GLuint shader = glCreateShader(kind);
    // The null length array tells GL to read the source up to its terminating zero.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) {
        return shader;
    }
    // The report has to be read before the shader is deleted. On success log is left untouched, so
    // the caller should go by the returned name, not by an empty log.
    if (log != nullptr) {
        *log = shaderLog(shader);
    }
    glDeleteShader(shader);
    return 0;
}

GLuint linkProgram(GLuint vertex, GLuint fragment, std::span<const AttributeBinding> attributes,
                   std::string* log) {
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Bound locations take effect at the next link, so this has to come before glLinkProgram. They
    // must match the locations used when the vertex attributes are set up.
    for (const AttributeBinding& attribute : attributes) {
        glBindAttribLocation(program, attribute.location, attribute.name);
    }
    glLinkProgram(program);
    // The program keeps what it needs once linked.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) {
        return program;
    }
    // The report is read while the program still exists; deleting it then leaves the caller only
    // the two stages to clean up.
    if (log != nullptr) {
        *log = programLog(program);
    }
    glDeleteProgram(program);
    return 0;
}
