// SPDX-License-Identifier: Zlib
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "vantorel/camera.h"

namespace {

using vantorel::Camera;
using vantorel::Matrix4;
using vantorel::Vector4;

constexpr int SIZE = 64;

// The compile status is not read here; a shader that does not compile makes the link fail, which
// SetUp asserts on.
GLuint compile(GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// A hidden window with an OpenGL 3.3 core context, and a program that takes positions through
// the uniform matrix M as the document writes it: gl_Position = M * vec4(p, 1).
class CameraOpenGl : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The context attributes count only for windows and contexts created after them, so they
        // come before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ =
            SDL_CreateWindow("camera", 0, 0, SIZE, SIZE, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << SDL_GetError();

        program_ = glCreateProgram();
        glAttachShader(program_, compile(GL_VERTEX_SHADER, R"(#version 330 core
            layout(location = 0) in vec3 p;
            uniform mat4 M;
            out vec4 clip;
            void main() { clip = M * vec4(p, 1.0); gl_Position = clip; })"));
        glAttachShader(program_, compile(GL_FRAGMENT_SHADER, R"(#version 330 core
            out vec4 color;
            void main() { color = vec4(1.0, 0.0, 0.0, 1.0); })"));
        const char* captured = "clip";
        // The captured outputs are fixed at link time, so this has to come before glLinkProgram.
        // What gets recorded is the clip position as the vertex shader wrote it, before clipping
        // and the division by w.
        glTransformFeedbackVaryings(program_, 1, &captured, GL_INTERLEAVED_ATTRIBS);
        glLinkProgram(program_);
        GLint linked = GL_FALSE;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        ASSERT_EQ(linked, GL_TRUE);
        glUseProgram(program_);
        // A core profile draws nothing without a bound vertex array. It also remembers which
        // buffer the attribute reads, so vertices_ must be bound when glVertexAttribPointer is
        // called.
        glGenVertexArrays(1, &vertexArray_);
        glBindVertexArray(vertexArray_);
        glGenBuffers(1, &vertices_);
        glBindBuffer(GL_ARRAY_BUFFER, vertices_);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        glEnableVertexAttribArray(0);
        glViewport(0, 0, SIZE, SIZE);
        camera_.setPosition({0.5f, 1.0f, -2.0f});
        camera_.rotate(10.0f, 5.0f, 0.0f);
        // The aspect of 1 matches the square viewport.
        camera_.setPerspectiveFovY(60.0f, 1.0f, 0.1f, 100.0f);
    }

    // The OpenGL objects go first, while the context that owns them is still current; then the
    // context, its window and SDL itself.
    void TearDown() override {
        glDeleteBuffers(1, &vertices_);
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteProgram(program_);
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    void upload(const Matrix4& m) {
        // GL_FALSE sends the floats in the order they are stored, so GLSL takes each of our rows
        // as a column and M * p equals p * m on the CPU. Transposing here would undo that. The
        // call writes to the program in use, which SetUp has selected.
        glUniformMatrix4fv(glGetUniformLocation(program_, "M"), 1, GL_FALSE, m.data());
    }

    // Draws the triangle (three points of three floats) on black, depth cleared to 1.
    void draw(const float* points) {
        // Refills the buffer SetUp left bound; the vertex array goes on reading it, so the
        // attribute needs no new setup.
        glBufferData(GL_ARRAY_BUFFER, 9 * sizeof(float), points, GL_STATIC_DRAW);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    bool centreIsDrawn() {
        unsigned char pixel[4] = {};
        glReadPixels(SIZE / 2, SIZE / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        // The clear leaves red at 0 and the fragment shader writes 1.0, so 255 means the triangle
        // covered this pixel.
        return pixel[0] == 255;
    }

    float centreDepth() {
        // Starts outside the 0..1 range of depths, so a read that delivers nothing cannot pass for
        // a real depth.
        float depth = -1.0f;
        glReadPixels(SIZE / 2, SIZE / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    }

    // A large triangle square to the view, 50 units ahead of the camera.
    void drawAhead(float distance) {
        // The offset runs along the view axis, so each point of the triangle has distance as its
        // view-space z, and the depth is the same all over it. At 50 units the 60 degree view
        // reaches 28.9 units from its middle, where the triangle is still 35.6 wide to each side
        // at the top edge, so it fills the picture.
        const vantorel::Vector3 centre = camera_.getPosition() + camera_.getZAxis() * distance;
        const vantorel::Vector3 x = camera_.getXAxis() * 100.0f;
        const vantorel::Vector3 y = camera_.getYAxis() * 100.0f;
        const vantorel::Vector3 a = centre + y, b = centre + x - y, c = centre - x - y;
        const float points[] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
        draw(points);
    }

    float expectedDepth(float distance) const {
        const Matrix4& p = camera_.getProjectionMatrix();
        // Clip z is distance * m33 + m43 and clip w is the distance itself. With planes 0.1 and
        // 100, m33 is 1.001 and m43 is -0.1001, so 0.5 units ahead gives 0.4004 / 0.5 = 0.8008.
        return (distance * p(3, 3) + p(4, 3)) / distance;
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLuint program_ = 0;
    GLuint vertexArray_ = 0;
    GLuint vertices_ = 0;
    Camera camera_;
};

TEST_F(CameraOpenGl, AMatrixUploadedAsItIsGivesInGlslWhatItGivesOnTheCpu) {
    const Matrix4 viewProjection = camera_.getViewMatrix() * camera_.getProjectionMatrix();
    upload(viewProjection);
    const float points[] = {1.0f, 2.0f, 3.0f, -4.5f, 0.25f, 7.0f, 0.0f, -1.0f, 12.0f};
    glBufferData(GL_ARRAY_BUFFER, sizeof points, points, GL_STATIC_DRAW);
    GLuint captured = 0;
    glGenBuffers(1, &captured);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, captured);
    // glBindBufferBase has also bound the buffer to the general target, which this call fills.
    // Three points of one vec4 each need 12 floats, and the storage must exist before the capture
    // begins.
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, 12 * sizeof(float), nullptr, GL_STATIC_READ);
    // Only the vertex stage matters here. Drawing points records each vertex once and in order,
    // and the capture's primitive type has to agree with the draw's.
    glEnable(GL_RASTERIZER_DISCARD);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, 3);
    glEndTransformFeedback();
    glDisable(GL_RASTERIZER_DISCARD);
    float gpu[12] = {};
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, sizeof gpu, gpu);
    glDeleteBuffers(1, &captured);
    for (std::size_t i = 0; i < 3; ++i) {
        const float* p = &points[3 * i];
        const Vector4 cpu = Vector4{p[0], p[1], p[2], 1.0f} * viewProjection;
        const float expected[] = {cpu.x, cpu.y, cpu.z, cpu.w};
        for (std::size_t c = 0; c < 4; ++c) {
            // The bound grows with the value: 1e-5 near zero, 1.1e-4 at 10.
            EXPECT_NEAR(gpu[4 * i + c], expected[c], 1e-5f * (1.0f + std::abs(expected[c])))
                << "point " << i << " component " << c;
        }
    }
}

TEST_F(CameraOpenGl, ATriangleClockwiseSeenFromTheCameraIsFrontFacingUnderGlCw) {
    upload(camera_.getViewMatrix() * camera_.getProjectionMatrix());
    // Top, lower right, lower left, as the camera sees them: clockwise.
    const vantorel::Vector3 centre = camera_.getPosition() + camera_.getZAxis() * 5.0f;
    const vantorel::Vector3 x = camera_.getXAxis(), y = camera_.getYAxis();
    const vantorel::Vector3 a = centre + y, b = centre + x - y, c = centre - x - y;
    const float clockwise[] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    draw(clockwise);
    EXPECT_TRUE(centreIsDrawn());
    // The same triangle now counts as back-facing and is culled. draw() clears first, so red left
    // by the draw before cannot show.
    glFrontFace(GL_CCW);
    draw(clockwise);
    EXPECT_FALSE(centreIsDrawn());
    glDisable(GL_CULL_FACE);
}

TEST_F(CameraOpenGl, DepthIsTheProjectionsByClipControlOrByTheRemap) {
    // Depth is written only while the depth test is enabled; GL_ALWAYS then lets each fragment
    // through whatever is stored.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    for (const float distance : {0.5f, 5.0f, 50.0f}) {
        SCOPED_TRACE(distance);
        // Without clip control, the remap to -1..1 from the document.
        Matrix4 toMinusOneOne = Matrix4::identity();
        // For a row vector this gives z' = 2z - w and leaves w alone, so it must be the last
        // factor. At 0.5 units z/w = 0.8008 becomes 0.6016, and OpenGL's own (z + 1) / 2 brings it
        // back to 0.8008.
        toMinusOneOne(3, 3) = 2.0f;
        toMinusOneOne(4, 3) = -1.0f;
        upload(camera_.getViewMatrix() * camera_.getProjectionMatrix() * toMinusOneOne);
        drawAhead(distance);
        EXPECT_NEAR(centreDepth(), expectedDepth(distance), 1e-5f);

        // Clip control is core from OpenGL 4.5 and an extension before; where neither is there,
        // only the remap is checked.
        if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control")) {
            glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
            upload(camera_.getViewMatrix() * camera_.getProjectionMatrix());
            drawAhead(distance);
            EXPECT_NEAR(centreDepth(), expectedDepth(distance), 1e-5f);
            // The next distance starts with the remap again, which needs the default -1..1 range
            // back.
            glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        }
    }
}

TEST_F(CameraOpenGl, WithoutClipControlOrTheRemapTheNearPlaneIsAtAboutHalfZNear) {
    // zNear 0.1 and zFar 100 put OpenGL's clip at z = -1 at 0.1 * 100 / (200 - 0.1) = 0.05.
    const Matrix4 viewProjection = camera_.getViewMatrix() * camera_.getProjectionMatrix();
    Matrix4 toMinusOneOne = Matrix4::identity();
    toMinusOneOne(3, 3) = 2.0f;
    toMinusOneOne(4, 3) = -1.0f;
    const struct {
        float distance;
        bool drawnAsItIs;
    } cases[] = {{0.2f, true}, {0.075f, true}, {0.045f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        upload(viewProjection);
        drawAhead(c.distance);
        EXPECT_EQ(centreIsDrawn(), c.drawnAsItIs);
        // The remap clips at zNear itself.
        upload(viewProjection * toMinusOneOne);
        drawAhead(c.distance);
        EXPECT_EQ(centreIsDrawn(), c.distance > 0.1f);
    }
}

}  // namespace
