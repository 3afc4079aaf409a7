// SPDX-License-Identifier: Zlib
#include "platform/gl/gl_helpers.h"

#include <algorithm>

// Wraps short runs of GL calls that report their outcome through queries, so that callers get a
// plain result. Error codes are drained into one flag, and the draw state and blend functions are
// read into structs that can later be written back. Shaders are compiled first and their names
// passed to the linking step; both return 0 on failure, after fetching GL's report and deleting
// the failed object. The functions work on the current context and keep no state of their own
// between calls.
bool glReportedError() {
    bool reported = false;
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

// For 0x80FF4000, shift 24 picks 0x80 and gives 128 / 255, about 0.502, while shift 16 picks 0xFF
// and gives 1.
GLfloat colorChannel(D3DCOLOR color, int shift) {
    return static_cast<GLfloat>((color >> shift) & 0xFF) / 255.0f;
}

BlendFunctions BlendFunctions::current() {
    BlendFunctions functions;
    glGetIntegerv(GL_BLEND_SRC_RGB, &functions.sourceColor);
    glGetIntegerv(GL_BLEND_DST_RGB, &functions.destinationColor);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &functions.sourceAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &functions.destinationAlpha);
    return functions;
}

void BlendFunctions::apply() const {
    glBlendFuncSeparate(static_cast<GLenum>(sourceColor), static_cast<GLenum>(destinationColor),
                        static_cast<GLenum>(sourceAlpha), static_cast<GLenum>(destinationAlpha));
}

// The texture and sampler queries answer for the active texture unit, so unit 0 must be active
// here.
void SavedDrawState::save() {
    blend = glIsEnabled(GL_BLEND);
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    cullFace = glIsEnabled(GL_CULL_FACE);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
}

// Needs an earlier save: the default values would turn the three capabilities off and bind
// nothing. glBindTexture acts on the active unit, while glBindSampler names unit 0 itself, so unit
// 0 must be active again.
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
    // At least one byte is allocated, so GL gets a real buffer even when it reports no log.
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), &written, log.data());
    // Cuts off the terminator: a reported length of 12 means 11 characters written.
    log.resize(static_cast<std::size_t>(written));
    return log;
}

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
    // The null length array tells GL that the source ends at its zero byte.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) {
        return shader;
    }
    // The report belongs to the shader, so it must be read before the shader is deleted.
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
    // Locations take effect only when a program is linked, so they must be bound before
    // glLinkProgram.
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
    // Read before glDeleteProgram, which discards the report; on success log is left untouched.
    if (log != nullptr) {
        *log = programLog(program);
    }
    glDeleteProgram(program);
    return 0;
}
