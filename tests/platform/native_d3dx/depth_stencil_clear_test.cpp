// SPDX-License-Identifier: Zlib
// Clears of the depth-stencil buffer, however and whenever the device writes them underneath:
// what depth- and stencil-tested draws see afterwards, and the values read back through GL.

#include <epoxy/gl.h>

#include <tuple>
#include <vector>

#include "native_device_fixture.h"

namespace {

// Paints the bound quad with tint at the depth drawDepth, with or without the depth test (the
// device's default states: less or equal, depth writes on).
const std::string PAINT_AT_DEPTH = R"(@input position inPosition
@technique DepthTested
@pass only vertex=place fragment=paint cull=none
@technique Untested
@pass only vertex=place fragment=paint cull=none depthtest=off depthwrite=off
@vertex place
in vec3 inPosition;
uniform float drawDepth;
void main() { gl_Position = vec4(inPosition.xy, drawDepth, 1.0); }
@fragment paint
uniform vec4 tint;
out vec4 fragmentColor;
void main() { fragmentColor = tint; }
)";

constexpr D3DRECT CORNER = {0, 0, 16, 16};
// Beyond the far plane: a draw there is clipped away and changes no pixel.
constexpr float CLIPPED = 2.0f;

// Red channels of what the steps paint.
constexpr int BLACK = 0;
constexpr int GREY = 128;
constexpr int WHITE = 255;

struct DepthStencil {
    float depth;
    int stencil;
};

struct Step {
    enum Kind {
        Clear,          // the whole target's depth to value
        ClearCorner,    // the corner's depth to value
        ClearStencil,   // the whole target's stencil to value
        ClearColor,     // the whole target's colour to black
        Present,        //
        Reset,          // with the parameters the device was made with
        Draw,           // white at depth value, depth-tested
        DrawUntested,   // grey, no depth test
        DrawOnStencil,  // white where the stencil equals value, no depth test
    } kind;
    float value = 0;
};

class DepthStencilClearTest : public NativeDeviceTest {
  protected:
    void SetUp() override {
        NativeDeviceTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        effect = effectFrom(PAINT_AT_DEPTH);
        ASSERT_NE(effect, nullptr) << errorText;
        bindFullScreenQuad();
    }

    void TearDown() override {
        if (effect != nullptr) {
            effect->Release();
        }
        NativeDeviceTest::TearDown();
    }

    void paint(const char* technique, float depth, int red, bool onStencil = false,
               int stencil = 0) {
        const float tint[4] = {static_cast<float>(red) / 255.0f, 0, 0, 1};
        ASSERT_EQ(effect->SetTechnique(technique), D3D_OK);
        ASSERT_EQ(effect->SetFloat("drawDepth", depth), D3D_OK);
        ASSERT_EQ(effect->SetValue("tint", tint, sizeof tint), D3D_OK);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
        ASSERT_EQ(effect->BeginPass(0), D3D_OK);
        // The device offers no stencil state: a stencil test is set in GL itself.
        if (onStencil) {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, stencil, 0xFF);
        }
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
        glDisable(GL_STENCIL_TEST);
        effect->EndPass();
        effect->End();
    }

    void run(const Step& step) {
        switch (step.kind) {
            case Step::Clear:
                ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, step.value, 0), D3D_OK);
                break;
            case Step::ClearCorner:
                ASSERT_EQ(device->Clear(1, &CORNER, D3DCLEAR_ZBUFFER, 0, step.value, 0), D3D_OK);
                break;
            case Step::ClearStencil:
                ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f,
                                        static_cast<DWORD>(step.value)),
                          D3D_OK);
                break;
            case Step::ClearColor:
                ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
                break;
            case Step::Present:
                ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
                break;
            case Step::Reset:
                ASSERT_EQ(device->Reset(&presentParameters), D3D_OK);
                break;
            case Step::Draw:
                paint("DepthTested", step.value, WHITE);
                break;
            case Step::DrawUntested:
                paint("Untested", 0.5f, GREY);
                break;
            case Step::DrawOnStencil:
                paint("Untested", 0.5f, WHITE, true, static_cast<int>(step.value));
                break;
        }
    }

    // Makes the buffer hold depth everywhere: cleared, then used by a draw that paints nothing.
    void settleDepth(float depth) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, depth, 0),
                  D3D_OK);
        paint("DepthTested", CLIPPED, WHITE);
    }

    // The back buffer's depth and stencil at (x, y), counted from the top-left corner, as a
    // draw would find them.
    DepthStencil depthStencilAt(int x, int y) {
        paint("DepthTested", CLIPPED, WHITE);
        GLuint packed = 0;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, native->renderFramebuffer());
        glReadPixels(x, static_cast<GLint>(native->backBufferHeight()) - 1 - y, 1, 1,
                     GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, &packed);
        return {static_cast<float>(packed >> 8) / static_cast<float>(0xFFFFFF),
                static_cast<int>(packed & 0xFF)};
    }

    ID3DXEffect* effect = nullptr;
};

// Counts the calls that read GL's state back while it is in scope, through libepoxy's entry
// points, which are plain function pointers; each call still reaches GL.
class StateReadCounter {
  public:
    StateReadCounter() {
        // The first call through an entry point may rewrite it: resolve each one first.
        GLint integer = 0;
        GLboolean boolean = GL_FALSE;
        GLfloat value = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &integer);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &boolean);
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &value);
        glIsEnabled(GL_BLEND);
        getIntegers_ = epoxy_glGetIntegerv;
        getBooleans_ = epoxy_glGetBooleanv;
        getFloats_ = epoxy_glGetFloatv;
        isEnabled_ = epoxy_glIsEnabled;
        reads_ = 0;
        epoxy_glGetIntegerv = [](GLenum name, GLint* data) {
            ++reads_;
            getIntegers_(name, data);
        };
        epoxy_glGetBooleanv = [](GLenum name, GLboolean* data) {
            ++reads_;
            getBooleans_(name, data);
        };
        epoxy_glGetFloatv = [](GLenum name, GLfloat* data) {
            ++reads_;
            getFloats_(name, data);
        };
        epoxy_glIsEnabled = [](GLenum capability) {
            ++reads_;
            return isEnabled_(capability);
        };
    }
    ~StateReadCounter() {
        epoxy_glGetIntegerv = getIntegers_;
        epoxy_glGetBooleanv = getBooleans_;
        epoxy_glGetFloatv = getFloats_;
        epoxy_glIsEnabled = isEnabled_;
    }
    StateReadCounter(const StateReadCounter&) = delete;
    StateReadCounter& operator=(const StateReadCounter&) = delete;

    int reads() const { return reads_; }

  private:
    static inline PFNGLGETINTEGERVPROC getIntegers_ = nullptr;
    static inline PFNGLGETBOOLEANVPROC getBooleans_ = nullptr;
    static inline PFNGLGETFLOATVPROC getFloats_ = nullptr;
    static inline PFNGLISENABLEDPROC isEnabled_ = nullptr;
    static inline int reads_ = 0;
};

// The device knows the states it set: clearing and drawing through effects asks GL for none.
TEST_F(DepthStencilClearTest, ClearsAndEffectDrawsReadNoStateBackFromGL) {
    using S = Step;
    const std::vector<Step> frame = {
        {S::ClearColor},  {S::Clear, 1.0f},  {S::ClearStencil, 2}, {S::ClearCorner, 0.5f},
        {S::Draw, 0.25f}, {S::DrawUntested}, {S::Clear, 0.75f},    {S::Draw, 0.5f},
    };
    // Once before counting, so that what a first frame makes once is made.
    for (const Step& step : frame) {
        run(step);
    }
    const StateReadCounter counter;
    for (const Step& step : frame) {
        run(step);
    }
    EXPECT_EQ(counter.reads(), 0);
}

TEST_F(DepthStencilClearTest, DrawsSeeWhatTheLastClearsLeftWheneverTheyComeAfterThem) {
    using S = Step;
    const struct {
        const char* what;
        float settled;  // the depth the buffer holds before the steps
        std::vector<Step> steps;
        int centre;  // red channels afterwards
        int corner;
    } cases[] = {
        {"depth 0 keeps a depth-tested draw out",
         1,
         {{S::Clear, 0}, {S::Draw, 0.5f}},
         BLACK,
         BLACK},
        {"depth 1 lets it in", 0, {{S::Clear, 1}, {S::Draw, 0.5f}}, WHITE, WHITE},
        {"the later of two clears holds",
         0,
         {{S::Clear, 0}, {S::Clear, 1}, {S::Draw, 0.5f}},
         WHITE,
         WHITE},
        {"a corner cleared after the whole target keeps its own depth",
         0,
         {{S::Clear, 1}, {S::ClearCorner, 0}, {S::Draw, 0.5f}},
         WHITE,
         BLACK},
        {"a clear before Present holds after it",
         0,
         {{S::Clear, 1}, {S::Present}, {S::Draw, 0.5f}},
         WHITE,
         WHITE},
        {"a reset clears its new buffer to depth 1",
         0,
         {{S::Clear, 0}, {S::Reset}, {S::Draw, 0.5f}},
         WHITE,
         WHITE},
        {"a draw without depth test does not use up the clear",
         1,
         {{S::Clear, 0}, {S::DrawUntested}, {S::Draw, 0.5f}},
         GREY,
         GREY},
        {"a clear after a draw wrote depth replaces what it wrote",
         1,
         {{S::Draw, 0.5f}, {S::Clear, 1}, {S::ClearColor}, {S::Draw, 0.75f}},
         WHITE,
         WHITE},
        {"a stencil-tested draw sees the cleared stencil",
         1,
         {{S::ClearStencil, 3}, {S::DrawOnStencil, 3}},
         WHITE,
         WHITE},
        {"and the stencil of the later clear",
         1,
         {{S::ClearStencil, 3}, {S::ClearStencil, 4}, {S::DrawOnStencil, 3}},
         BLACK,
         BLACK},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        settleDepth(entry.settled);
        for (const Step& step : entry.steps) {
            run(step);
        }
        const Picture picture = backBuffer();
        EXPECT_EQ(picture.at(TARGET_WIDTH / 2, TARGET_HEIGHT / 2).r, entry.centre);
        EXPECT_EQ(picture.at(4, 4).r, entry.corner);
    }
}

// The storage takes as much memory as the colour: a back buffer whose frames never test depth
// or stencil never gets it.
TEST_F(DepthStencilClearTest, TheBufferHoldsStorageOnlyOnceADrawOrAClearOfRectanglesNeedsIt) {
    using S = Step;
    const struct {
        const char* what;
        std::vector<Step> steps;
        bool stored;
    } cases[] = {
        {"whole clears, an untested draw and Present",
         {{S::Clear, 0}, {S::ClearStencil, 3}, {S::DrawUntested}, {S::Present}},
         false},
        {"a depth-tested draw", {{S::Draw, 0.5f}}, true},
        {"a stencil-tested draw", {{S::DrawOnStencil, 0}}, true},
        {"a clear of a corner's depth", {{S::ClearCorner, 0}}, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        ASSERT_EQ(device->Reset(&presentParameters), D3D_OK);
        for (const Step& step : entry.steps) {
            run(step);
        }
        GLint type = GL_NONE;
        glBindFramebuffer(GL_FRAMEBUFFER, native->renderFramebuffer());
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        EXPECT_EQ(type, entry.stored ? GL_RENDERBUFFER : GL_NONE);
    }
}

TEST_F(DepthStencilClearTest, ClearingTheDepthAloneKeepsTheStencil) {
    const struct {
        const char* what;
        std::vector<D3DRECT> stencilRects;  // empty: the whole target
        int stencilInCorner;
    } cases[] = {
        {"one stencil value everywhere", {}, 5},
        {"another value in a corner", {CORNER}, 7},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 5), D3D_OK);
        if (!entry.stencilRects.empty()) {
            ASSERT_EQ(device->Clear(static_cast<DWORD>(entry.stencilRects.size()),
                                    entry.stencilRects.data(), D3DCLEAR_STENCIL, 0, 1.0f, 7),
                      D3D_OK);
        }
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.25f, 0),
                  D3D_OK);
        for (const auto& [x, y, stencil] : {std::tuple{4, 4, entry.stencilInCorner},
                                            std::tuple{static_cast<int>(TARGET_WIDTH) - 4,
                                                       static_cast<int>(TARGET_HEIGHT) - 4, 5}}) {
            const DepthStencil read = depthStencilAt(x, y);
            EXPECT_NEAR(read.depth, 0.25f, 1e-5f) << "at " << x << ", " << y;
            EXPECT_EQ(read.stencil, stencil) << "at " << x << ", " << y;
        }
    }
}

}  // namespace
