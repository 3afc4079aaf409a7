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

// Target pixels, y down: where the laid-out text has coverage, within the rectangle and the
// target.
struct PixelArea {
    int left = 0, top = 0, width = 0, height = 0;
};

// What the vertex buffer was last filled for: the same text in the same rectangle is drawn
// again from the buffer as it is.
struct LaidOutText {
    bool valid = false;
    std::string text;
    RECT rect = {};
    bool expandTabs = false;
    int height = 0;
    // The back buffer's size: a reset to another one cuts the text's area anew.
    UINT targetWidth = 0;
    UINT targetHeight = 0;

    bool forTarget(const GlDevice& device) const {
        return targetWidth == device.backBufferWidth() && targetHeight == device.backBufferHeight();
    }

    bool holds(std::string_view shown, const RECT& shownRect, bool shownExpandTabs) const {
        return valid && text == shown && rect.left == shownRect.left && rect.top == shownRect.top &&
               rect.right == shownRect.right && rect.bottom == shownRect.bottom &&
               expandTabs == shownExpandTabs;
    }
};

}  // namespace

// The glyphs are rasterised once into an atlas texture. When the text or its rectangle changes,
// DrawTextA lays the text out into glyph quads (in a buffer that only grows, so a frame's text
// costs no allocation) and draws them once into a coverage texture the size of the text's
// area; every frame then blends that texture over the target in its colour, one quad in one
// call, as an overlay of the device (drawn after the resolve on a multisampled back buffer).
// Glyph quads lie on whole pixels and the coverage is sampled texel for pixel, so the picture
// is the one the glyph quads would give drawn straight onto the target.
class GlFont final : public RefCounted<ID3DXFont>, private OverlayDraw {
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
        if (!layout_.holds(shown, *rect, expandTabs) || !layout_.forTarget(*device_)) {
            // A recorded draw of the old layout still reads its coverage.
            device_->settleBackBuffer(GlDevice::BackBufferUse::color);
            layOut(shown, *rect, expandTabs);
        }
        if (area_.width > 0 && area_.height > 0) {
            device_->drawOverlay(*this, color);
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
        coverage_ = 0;
        coverageTarget_ = 0;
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
        device_->renderStates.useProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "atlas"), 0);
        device_->renderStates.useProgram(0);
    }

    ~GlFont() {
        device_->settleBackBuffer(GlDevice::BackBufferUse::color);
        glDeleteFramebuffers(1, &coverageTarget_);
        glDeleteTextures(1, &coverage_);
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
        layout_.targetWidth = device_->backBufferWidth();
        layout_.targetHeight = device_->backBufferHeight();
        layout_.valid = true;
        area_ = coveredArea(rect);
        if (area_.width > 0 && area_.height > 0) {
            fillVertices();
            uploadVertices();
            renderCoverage();
        }
    }

    // The glyph quads' bounds, cut to the rectangle and the target.
    PixelArea coveredArea(const RECT& rect) const {
        if (quads_.empty()) {
            return {};
        }
        float left = quads_.front().left;
        float top = quads_.front().top;
        float right = quads_.front().right;
        float bottom = quads_.front().bottom;
        for (const TextQuad& q : quads_) {
            left = std::min(left, q.left);
            top = std::min(top, q.top);
            right = std::max(right, q.right);
            bottom = std::max(bottom, q.bottom);
        }
        const int x0 = std::max({static_cast<int>(left), static_cast<int>(rect.left), 0});
        const int y0 = std::max({static_cast<int>(top), static_cast<int>(rect.top), 0});
        const int x1 = std::min({static_cast<int>(right), static_cast<int>(rect.right),
                                 static_cast<int>(device_->backBufferWidth())});
        const int y1 = std::min({static_cast<int>(bottom), static_cast<int>(rect.bottom),
                                 static_cast<int>(device_->backBufferHeight())});
        return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
    }

    // First the one quad that blends the coverage over the area, then the glyph quads, placed
    // in the area.
    void fillVertices() {
        vertices_.clear();
        const auto left = static_cast<float>(area_.left);
        const auto top = static_cast<float>(area_.top);
        const auto width = static_cast<float>(area_.width);
        const auto height = static_cast<float>(area_.height);
        // GL's texture rows start at the bottom, where the area's last row was drawn.
        addQuad({left, top, left + width, top + height, 0, height, width, 0});
        for (const TextQuad& q : quads_) {
            addQuad({q.left - left, q.top - top, q.right - left, q.bottom - top, q.atlasLeft,
                     q.atlasTop, q.atlasRight, q.atlasBottom});
        }
    }

    void addQuad(const TextQuad& q) {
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

    // A single-channel texture of the area's size, and the framebuffer that draws into it.
    void prepareCoverage() {
        if (coverage_ == 0) {
            glGenTextures(1, &coverage_);
            glBindTexture(GL_TEXTURE_2D, coverage_);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glGenFramebuffers(1, &coverageTarget_);
            coverageWidth_ = coverageHeight_ = 0;
        }
        glBindTexture(GL_TEXTURE_2D, coverage_);
        if (coverageWidth_ != area_.width || coverageHeight_ != area_.height) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, area_.width, area_.height, 0, GL_RED,
                         GL_UNSIGNED_BYTE, nullptr);
            coverageWidth_ = area_.width;
            coverageHeight_ = area_.height;
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, coverageTarget_);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, coverage_,
                               0);
    }

    // The glyphs' coverage, each glyph over those before it as blending puts it over the
    // target. The device's framebuffer and viewport are put back; the clear colour is not,
    // since the device's Clear sets its own.
    void renderCoverage() {
        SavedDrawState saved;
        saved.save();
        prepareCoverage();
        glViewport(0, 0, area_.width, area_.height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        useTextState(static_cast<float>(area_.width), static_cast<float>(area_.height));
        glUniform2f(atlasSizeLocation_, static_cast<float>(atlas_.width),
                    static_cast<float>(atlas_.height));
        glUniform4f(colorLocation_, 1, 1, 1, 1);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glDrawArrays(GL_TRIANGLES, VERTICES_PER_QUAD,
                     static_cast<GLsizei>(quads_.size() * VERTICES_PER_QUAD));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, device_->renderFramebuffer());
        glViewport(0, 0, static_cast<GLsizei>(device_->backBufferWidth()),
                   static_cast<GLsizei>(device_->backBufferHeight()));
        saved.restore();
    }

    // Blending with no depth test or culling, through the text program and its vertices.
    void useTextState(float targetWidth, float targetHeight) const {
        glEnable(GL_BLEND);
        // Not put back by the caller's saved state: the cache must know.
        device_->renderStates.setBlendFunctions(ALPHA_BLENDING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glUseProgram(program_);
        glUniform2f(targetSizeLocation_, targetWidth, targetHeight);
        glBindSampler(0, 0);
        glBindVertexArray(vertexArray_);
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

    // The quad lies within the rectangle and the target: no scissor is needed.
    void drawOverlay(D3DCOLOR color) override {
        useTextState(static_cast<float>(device_->backBufferWidth()),
                     static_cast<float>(device_->backBufferHeight()));
        glUniform2f(atlasSizeLocation_, static_cast<float>(area_.width),
                    static_cast<float>(area_.height));
        glUniform4f(colorLocation_, colorChannel(color, 16), colorChannel(color, 8),
                    colorChannel(color, 0), colorChannel(color, 24));
        glBindTexture(GL_TEXTURE_2D, coverage_);
        glDrawArrays(GL_TRIANGLES, 0, VERTICES_PER_QUAD);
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
    GLuint coverage_ = 0;
    GLuint coverageTarget_ = 0;
    int coverageWidth_ = 0;
    int coverageHeight_ = 0;
    std::vector<TextQuad> quads_;
    std::vector<float> vertices_;
    LaidOutText layout_;
    PixelArea area_;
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
