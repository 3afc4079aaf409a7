// SPDX-License-Identifier: Zlib
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/ref_counted.h"
#include "platform/d3dx.h"
#include "platform/gl/backend_files.h"
#include "platform/gl/device.h"
#include "platform/gl/gl_dialect.h"
#include "platform/gl/gl_helpers.h"
#include "platform/gl/text_shaders.h"
#include "platform/readers/font_layout.h"

namespace {

constexpr int FLOATS_PER_VERTEX = 4;
constexpr int VERTICES_PER_QUAD = 6;

GLuint textProgram() {
    const AttributeBinding attributes[] = {{POSITION_LOCATION, "position"},
                                           {ATLAS_POSITION_LOCATION, "atlasPosition"}};
    const std::string vertexSource = std::string(shaderPreamble()) + TEXT_VERTEX_SHADER;
    const std::string fragmentSource = std::string(shaderPreamble()) + TEXT_FRAGMENT_SHADER;
    GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexSource.c_str(), nullptr);
    GLuint fragment = compileShader(GL_FRAGMENT_SHADER, fragmentSource.c_str(), nullptr);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0) {
        program = linkProgram(vertex, fragment, attributes, nullptr);
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

// The device state that drawing text changes, put back afterwards.
struct TextDrawingState {
    GLboolean blend, depthTest, cullFace, scissorTest;
    BlendFunctions blendFunctions;
    GLint scissorBox[4];
    GLint program, vertexArray, activeTexture, texture, sampler;

    void save() {
        blend = glIsEnabled(GL_BLEND);
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        cullFace = glIsEnabled(GL_CULL_FACE);
        scissorTest = glIsEnabled(GL_SCISSOR_TEST);
        blendFunctions = BlendFunctions::current();
        glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    }

    void restore() const {
        setCapability(GL_BLEND, blend == GL_TRUE);
        setCapability(GL_DEPTH_TEST, depthTest == GL_TRUE);
        setCapability(GL_CULL_FACE, cullFace == GL_TRUE);
        setCapability(GL_SCISSOR_TEST, scissorTest == GL_TRUE);
        blendFunctions.apply();
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
        glUseProgram(static_cast<GLuint>(program));
        glBindVertexArray(static_cast<GLuint>(vertexArray));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glBindSampler(0, static_cast<GLuint>(sampler));
        glActiveTexture(static_cast<GLenum>(activeTexture));
    }
};

// What the vertex buffer was last filled for: the same text in the same rectangle is drawn
// again from the buffer as it is.
struct LaidOutText {
    bool valid = false;
    std::string text;
    RECT rect = {};
    bool expandTabs = false;
    int height = 0;

    bool holds(std::string_view shown, const RECT& shownRect, bool shownExpandTabs) const {
        return valid && text == shown && rect.left == shownRect.left && rect.top == shownRect.top &&
               rect.right == shownRect.right && rect.bottom == shownRect.bottom &&
               expandTabs == shownExpandTabs;
    }
};

}  // namespace

// The glyphs are rasterised once into an atlas texture; each DrawTextA lays its text out
// into quads in a buffer that only grows, so a frame's text costs no allocation, and only when
// the text or its rectangle changed: a frame that shows the same text draws the buffer as the
// last one left it.
class GlFont final : public RefCounted<ID3DXFont> {
  public:
    GlFont(GlDevice* device, const GlyphAtlas& atlas, GLuint program)
        : device_(device),
          atlas_(atlas),
          program_(program),
          builtFor_(device->contextGeneration()) {
        device_->AddRef();
        makeGlObjects();
    }

    INT DrawTextA(ID3DXSprite*, LPCSTR text, INT count, RECT* rect, DWORD format,
                  D3DCOLOR color) override {
        if (text == nullptr || rect == nullptr) {
            return 0;
        }
        std::size_t length =
            count < 0 ? std::strlen(text) : strnlen(text, static_cast<std::size_t>(count));
        const std::string_view shown(text, length);
        const bool expandTabs = (format & DT_EXPANDTABS) != 0;
        if (!layout_.holds(shown, *rect, expandTabs)) {
            layOut(shown, *rect, expandTabs);
        }
        if (!quads_.empty()) {
            draw(*rect, color);
        }
        return layout_.height;
    }

    // The atlas, buffer and program live in the device's context, which a Reset keeps, unless
    // a lost context took them with it: then they are made again, the old names forgotten.
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override {
        if (builtFor_ == device_->contextGeneration()) {
            return D3D_OK;
        }
        const GLuint program = textProgram();
        if (program == 0) {
            return E_FAIL;
        }
        program_ = program;
        bufferBytes_ = 0;
        layout_ = {};
        makeGlObjects();
        builtFor_ = device_->contextGeneration();
        return D3D_OK;
    }

  private:
    // The atlas texture, the vertex array and buffer, and the program's uniforms.
    void makeGlObjects() {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas_.width, atlas_.height, 0, GL_RED,
                     GL_UNSIGNED_BYTE, atlas_.coverage.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glGenVertexArrays(1, &vertexArray_);
        glGenBuffers(1, &vertexBuffer_);
        glBindVertexArray(vertexArray_);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        GLsizei stride = FLOATS_PER_VERTEX * sizeof(float);
        glEnableVertexAttribArray(POSITION_LOCATION);
        glVertexAttribPointer(POSITION_LOCATION, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(ATLAS_POSITION_LOCATION);
        glVertexAttribPointer(ATLAS_POSITION_LOCATION, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(2 * sizeof(float)));
        glBindVertexArray(0);
        targetSizeLocation_ = glGetUniformLocation(program_, "targetSize");
        atlasSizeLocation_ = glGetUniformLocation(program_, "atlasSize");
        colorLocation_ = glGetUniformLocation(program_, "color");
        glUseProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "atlas"), 0);
        glUseProgram(0);
    }

    ~GlFont() {
        glDeleteBuffers(1, &vertexBuffer_);
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteTextures(1, &texture_);
        glDeleteProgram(program_);
        device_->Release();
    }

    void layOut(std::string_view shown, const RECT& rect, bool expandTabs) {
        layout_.height = layoutText(atlas_, shown, rect, expandTabs, quads_);
        layout_.text.assign(shown);
        layout_.rect = rect;
        layout_.expandTabs = expandTabs;
        layout_.valid = true;
        if (!quads_.empty()) {
            fillVertices();
            uploadVertices();
        }
    }

    void fillVertices() {
        vertices_.clear();
        for (const TextQuad& q : quads_) {
            const float corners[VERTICES_PER_QUAD][FLOATS_PER_VERTEX] = {
                {q.left, q.top, q.atlasLeft, q.atlasTop},
                {q.left, q.bottom, q.atlasLeft, q.atlasBottom},
                {q.right, q.top, q.atlasRight, q.atlasTop},
                {q.right, q.top, q.atlasRight, q.atlasTop},
                {q.left, q.bottom, q.atlasLeft, q.atlasBottom},
                {q.right, q.bottom, q.atlasRight, q.atlasBottom},
            };
            for (const auto& corner : corners) {
                vertices_.insert(vertices_.end(), std::begin(corner), std::end(corner));
            }
        }
    }

    // The buffer grows only when a longer text than any before comes. The array buffer
    // binding is put back: drawing needs only the vertex array, which holds the buffer.
    void uploadVertices() {
        auto bytes = static_cast<GLsizeiptr>(vertices_.size() * sizeof(float));
        GLint bound = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        if (bytes > bufferBytes_) {
            glBufferData(GL_ARRAY_BUFFER, bytes, vertices_.data(), GL_DYNAMIC_DRAW);
            bufferBytes_ = bytes;
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices_.data());
        }
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
    }

    // Clips to rect, which is in target pixels with y down; GL's scissor has y up.
    void clipTo(const RECT& rect) const {
        auto targetHeight = static_cast<LONG>(device_->backBufferHeight());
        LONG width = std::max<LONG>(rect.right - rect.left, 0);
        LONG height = std::max<LONG>(rect.bottom - rect.top, 0);
        glEnable(GL_SCISSOR_TEST);
        glScissor(rect.left, targetHeight - rect.bottom, width, height);
    }

    void draw(const RECT& rect, D3DCOLOR color) {
        TextDrawingState saved;
        saved.save();
        glEnable(GL_BLEND);
        ALPHA_BLENDING.apply();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        clipTo(rect);
        glUseProgram(program_);
        glUniform2f(targetSizeLocation_, static_cast<float>(device_->backBufferWidth()),
                    static_cast<float>(device_->backBufferHeight()));
        glUniform2f(atlasSizeLocation_, static_cast<float>(atlas_.width),
                    static_cast<float>(atlas_.height));
        glUniform4f(colorLocation_, colorChannel(color, 16), colorChannel(color, 8),
                    colorChannel(color, 0), colorChannel(color, 24));
        glBindTexture(GL_TEXTURE_2D, texture_);
        glBindSampler(0, 0);
        glBindVertexArray(vertexArray_);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads_.size() * VERTICES_PER_QUAD));
        saved.restore();
    }

    GlDevice* device_;
    // With its coverage, to make the texture again after a lost context took it.
    GlyphAtlas atlas_;
    GLuint program_;
    // The device's context generation the GL objects were made for.
    unsigned builtFor_;
    GLuint texture_ = 0;
    GLuint vertexArray_ = 0;
    GLuint vertexBuffer_ = 0;
    GLsizeiptr bufferBytes_ = 0;
    GLint targetSizeLocation_ = -1;
    GLint atlasSizeLocation_ = -1;
    GLint colorLocation_ = -1;
    std::vector<TextQuad> quads_;
    std::vector<float> vertices_;
    LaidOutText layout_;
};

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT, UINT weight, UINT, BOOL italic,
                        DWORD, DWORD, DWORD, DWORD, LPCSTR faceName, ID3DXFont** font) {
    if (font == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *font = nullptr;
    GlDevice* gl = glDevice(device);
    if (gl == nullptr || faceName == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    std::optional<GlyphAtlas> atlas = readGlyphAtlas(
        faceName, static_cast<int>(std::min(weight, 1000u)), height, italic != FALSE);
    if (!atlas) {
        return E_FAIL;
    }
    GLuint program = textProgram();
    if (program == 0) {
        return E_FAIL;
    }
    *font = new GlFont(gl, *atlas, program);
    return D3D_OK;
}
