// SPDX-License-Identifier: Zlib
// The overlay font on the web device: the glyph atlas the native font code baked at build time
// for this font request, drawn as on the desktop.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/common/glyph_atlas_file.h"
#include "platform/d3dx.h"
#include "platform/readers/font_layout.h"
#include "platform/web/device.h"

namespace {

// Turns a font request into a glyph atlas file name, decodes that file and draws strings from it
// as textured quads through WebGL. D3DXCreateFontA reads the atlas, links a shader program and
// hands both to a WebFont, which uploads the coverage once and keeps the atlas's measurements for
// layout. Each DrawTextA lays out quads, expands them to vertices, uploads them and draws them
// over the current target. The GL context is shared with the device's own rendering, so a draw
// saves the state it is about to change and restores it at the end.
constexpr const char* TEXT_VERTEX_SHADER = R"(#version 300 es
precision highp float;
uniform vec2 targetSize;
uniform vec2 atlasSize;
in vec2 position;
in vec2 atlasPosition;
out vec2 atlasCoordinate;
void main() {
    // Target pixels, y down, to clip space.
    gl_Position = vec4(position.x / targetSize.x * 2.0 - 1.0,
                       1.0 - position.y / targetSize.y * 2.0, 0.0, 1.0);
    atlasCoordinate = atlasPosition / atlasSize;
}
)";

// The atlas has a single red channel holding coverage, which scales the text colour's alpha; the
// colour itself is not premultiplied, and the blend function in draw() relies on that.
constexpr const char* TEXT_FRAGMENT_SHADER = R"(#version 300 es
precision highp float;
uniform sampler2D atlas;
uniform vec4 color;
in vec2 atlasCoordinate;
out vec4 fragment;
void main() {
    fragment = vec4(color.rgb, color.a * texture(atlas, atlasCoordinate).r);
}
)";

// These locations are fixed before linking, so the constructor can describe the vertex layout
// without asking the program where its inputs ended up.
constexpr GLuint POSITION_LOCATION = 0;
constexpr GLuint ATLAS_POSITION_LOCATION = 1;
// Two floats of target position followed by two of atlas position; fillVertices and the attribute
// offsets in the constructor must both keep this order.
constexpr int FLOATS_PER_VERTEX = 4;
// Two separate triangles, as no index buffer is used.
constexpr int VERTICES_PER_QUAD = 6;

// Returns 0 when compilation fails, with the shader object already deleted, so the caller has
// nothing to clean up for it.
GLuint compiledShader(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Returns a linked program the caller owns, or 0 if either shader or the link fails.
GLuint textProgram() {
    GLuint vertex = compiledShader(GL_VERTEX_SHADER, TEXT_VERTEX_SHADER);
    GLuint fragment = compiledShader(GL_FRAGMENT_SHADER, TEXT_FRAGMENT_SHADER);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        // Attribute bindings take effect at link time, so both calls must come before
        // glLinkProgram.
        glBindAttribLocation(program, POSITION_LOCATION, "position");
        glBindAttribLocation(program, ATLAS_POSITION_LOCATION, "atlasPosition");
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // Reached on success and failure alike. GL ignores a delete of 0, and a shader still attached
    // to the program lives on until the program is deleted.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

void enable(GLenum capability, GLboolean on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

// The device state that drawing text changes, put back afterwards.
struct TextDrawingState {
    GLboolean blend, depthTest, cullFace, scissorTest;
    // Source RGB, destination RGB, source alpha, destination alpha: the argument order of
    // glBlendFuncSeparate in restore().
    GLint blendFunctions[4];
    GLint scissorBox[4];
    GLint program, vertexArray, arrayBuffer, activeTexture, texture, sampler;

    void save() {
        blend = glIsEnabled(GL_BLEND);
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        cullFace = glIsEnabled(GL_CULL_FACE);
        scissorTest = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendFunctions[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendFunctions[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendFunctions[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendFunctions[3]);
        glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // Texture and sampler bindings belong to a unit, and text is drawn with unit 0. The active
        // unit is therefore recorded first, then unit 0 is selected so that the two queries below
        // read its bindings. Unit 0 stays active for the drawing that follows.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    }

    // Expects unit 0 to be active still, as save() left it: the texture goes back to that unit,
    // and the caller's active unit is put back last.
    void restore() const {
        enable(GL_BLEND, blend);
        enable(GL_DEPTH_TEST, depthTest);
        enable(GL_CULL_FACE, cullFace);
        enable(GL_SCISSOR_TEST, scissorTest);
        glBlendFuncSeparate(
            static_cast<GLenum>(blendFunctions[0]), static_cast<GLenum>(blendFunctions[1]),
            static_cast<GLenum>(blendFunctions[2]), static_cast<GLenum>(blendFunctions[3]));
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
        glUseProgram(static_cast<GLuint>(program));
        glBindVertexArray(static_cast<GLuint>(vertexArray));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glBindSampler(0, static_cast<GLuint>(sampler));
        glActiveTexture(static_cast<GLenum>(activeTexture));
    }
};

}  // namespace

// The glyphs are rasterised once into an atlas texture; each DrawTextA lays its text out
// into quads in a buffer that only grows, so a frame's text costs no allocation.
class WebFont final : public RefCounted<ID3DXFont> {
  public:
    // Takes over the program, which the destructor deletes, and holds a reference on the device
    // for as long as the font lives.
    WebFont(WebDevice* device, const GlyphAtlas& atlas, GLuint program)
        : device_(device), atlas_(atlas), program_(program) {
        device_->AddRef();
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        // Coverage rows are packed at one byte per texel. Under the default alignment of 4, an
        // atlas 130 texels wide would be read as 132 bytes per row, skewing each row after the
        // first. The default is put back after the upload.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED,
                     GL_UNSIGNED_BYTE, atlas.coverage.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        atlas_.coverage = {};  // the texture holds it from here on
        // Nearest filtering without mipmaps makes the texture complete with level 0 alone and
        // keeps neighbouring glyphs from bleeding into each other.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glGenVertexArrays(1, &vertexArray_);
        glGenBuffers(1, &vertexBuffer_);
        glBindVertexArray(vertexArray_);
        // The buffer must be bound before the attribute pointers are set, since the vertex array
        // records the buffer bound at that moment. Drawing then needs only the vertex array, even
        // after the buffer's storage is reallocated.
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
        // glUniform1i writes to the current program. The sampler's unit stays stored in the
        // program, so draw() never sets it again.
        glUseProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "atlas"), 0);
        glUseProgram(0);
    }

    // Returns the height from the layout, or 0 for a null text or rect. Of the format flags only
    // DT_EXPANDTABS is looked at, and the sprite is ignored.
    INT DrawTextA(ID3DXSprite*, LPCSTR text, INT count, RECT* rect, DWORD format,
                  D3DCOLOR color) override {
        if (text == nullptr || rect == nullptr) {
            return 0;
        }
        // A negative count means the text ends at its null; otherwise count is an upper limit and
        // an earlier null still ends it.
        std::size_t length =
            count < 0 ? std::strlen(text) : strnlen(text, static_cast<std::size_t>(count));
        int height = layoutText(atlas_, std::string_view(text, length), *rect,
                                (format & DT_EXPANDTABS) != 0, quads_);
        // Text that yields no quads, such as an empty string, leaves GL untouched but still
        // returns its height.
        if (!quads_.empty()) {
            fillVertices();
            draw(*rect, color);
        }
        return height;
    }

    // The atlas, buffer and program live in the device's context, which a Reset keeps.
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

  private:
    // The device is released last, so the GL objects are deleted while this font's reference still
    // keeps it alive.
    ~WebFont() {
        glDeleteBuffers(1, &vertexBuffer_);
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteTextures(1, &texture_);
        glDeleteProgram(program_);
        device_->Release();
    }

    void fillVertices() {
        // Clearing keeps the vector's capacity for the next text.
        vertices_.clear();
        for (const TextQuad& q : quads_) {
            // The triangles share the edge from bottom left to top right. Ten quads give 60
            // vertices, or 240 floats.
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

    // The buffer grows only when a longer text than any before comes.
    void uploadVertices() {
        // After a text of 960 bytes, one of 480 overwrites just the front of the buffer; the stale
        // rest is not drawn, because the vertex count comes from the current quads.
        auto bytes = static_cast<GLsizeiptr>(vertices_.size() * sizeof(float));
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        if (bytes > bufferBytes_) {
            glBufferData(GL_ARRAY_BUFFER, bytes, vertices_.data(), GL_DYNAMIC_DRAW);
            bufferBytes_ = bytes;
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices_.data());
        }
    }

    // Clips to rect, which is in target pixels with y down; GL's scissor has y up.
    void clipTo(const RECT& rect) const {
        auto targetHeight = static_cast<LONG>(device_->backBufferHeight());
        // An inverted rect becomes an empty clip, as glScissor rejects negative sizes and would
        // leave the previous box in force.
        LONG width = std::max<LONG>(rect.right - rect.left, 0);
        LONG height = std::max<LONG>(rect.bottom - rect.top, 0);
        glEnable(GL_SCISSOR_TEST);
        // On a target 600 high, a rect from top 20 to bottom 100 gives a scissor y of 500 and a
        // height of 80.
        glScissor(rect.left, targetHeight - rect.bottom, width, height);
    }

    // State is saved before uploadVertices, which already changes the array buffer binding.
    void draw(const RECT& rect, D3DCOLOR color) {
        TextDrawingState saved;
        saved.save();
        uploadVertices();
        glEnable(GL_BLEND);
        // Alpha has its own factors so that coverage accumulates in the target: alpha 0.5 drawn
        // over 0.5 leaves 0.75, where the colour factors would leave 0.5.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        clipTo(rect);
        glUseProgram(program_);
        glUniform2f(targetSizeLocation_, static_cast<float>(device_->backBufferWidth()),
                    static_cast<float>(device_->backBufferHeight()));
        glUniform2f(atlasSizeLocation_, static_cast<float>(atlas_.width),
                    static_cast<float>(atlas_.height));
        glUniform4f(colorLocation_, channel(color, 16), channel(color, 8), channel(color, 0),
                    channel(color, 24));
        glBindTexture(GL_TEXTURE_2D, texture_);
        // A sampler object bound to the unit would override the filtering and wrapping set on the
        // atlas texture.
        glBindSampler(0, 0);
        glBindVertexArray(vertexArray_);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads_.size() * VERTICES_PER_QUAD));
        saved.restore();
    }

    // D3DCOLOR packs alpha, red, green and blue from the top byte down: for 0x80FF4000, shift 16
    // gives 1.0 and shift 24 gives 128 / 255, about 0.5.
    static float channel(D3DCOLOR color, int shift) {
        return static_cast<float>((color >> shift) & 0xFF) / 255.0f;
    }

    WebDevice* device_;
    // Its width and height scale the atlas coordinates, and layoutText reads it for each text; its
    // coverage is emptied once uploaded.
    GlyphAtlas atlas_;
    GLuint program_;
    GLuint texture_ = 0;
    GLuint vertexArray_ = 0;
    GLuint vertexBuffer_ = 0;
    // The size of the buffer's current storage, which never shrinks.
    GLsizeiptr bufferBytes_ = 0;
    GLint targetSizeLocation_ = -1;
    GLint atlasSizeLocation_ = -1;
    GLint colorLocation_ = -1;
    std::vector<TextQuad> quads_;
    std::vector<float> vertices_;
};

// Atlases live in the page's fonts folder, one file per font request; a request nobody baked
// an atlas for has no face, as a missing font has none on the desktop.
static std::optional<GlyphAtlas> readBakedAtlas(const char* face, int weight, int height,
                                                bool italic) {
    // The name is built from all four request values, so the request must match the baked one for
    // the file to be found.
    const std::string path = "fonts/" + glyphAtlasFileName(face, weight, height, italic);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "Vantorel: no glyph atlas %s was baked for this page\n", path.c_str());
        return std::nullopt;
    }
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    std::optional<GlyphAtlas> atlas = decodeGlyphAtlas(bytes);
    if (!atlas) {
        std::fprintf(stderr, "Vantorel: %s is not a glyph atlas\n", path.c_str());
    }
    return atlas;
}

// Once the font pointer is known to be valid it is set to null, so each later failure leaves the
// caller with null. The unnamed parameters have no effect.
HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT, UINT weight, UINT, BOOL italic,
                        DWORD, DWORD, DWORD, DWORD, LPCSTR faceName, ID3DXFont** font) {
    if (font == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *font = nullptr;
    WebDevice* web = webDevice(device);
    if (web == nullptr || faceName == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Capping the weight at 1000 while it is still unsigned keeps a huge value from turning
    // negative in the cast.
    std::optional<GlyphAtlas> atlas = readBakedAtlas(
        faceName, static_cast<int>(std::min(weight, 1000u)), height, italic != FALSE);
    if (!atlas) {
        return E_FAIL;
    }
    // Built after the atlas has been read, so a missing atlas returns with no GL object to free.
    // Each font gets a program of its own.
    GLuint program = textProgram();
    if (program == 0) {
        return E_FAIL;
    }
    *font = new WebFont(web, *atlas, program);
    return D3D_OK;
}
