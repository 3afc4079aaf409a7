// SPDX-License-Identifier: Zlib
#pragma once

// What the examples share: the command line, an OpenGL 3.3 window with depth 0 to 1 where the
// driver allows, and a batch of lines drawn through the camera's matrices.

#include <SDL.h>
#include <epoxy/gl.h>
#include <vantorel/math.h>

#include <functional>
#include <memory>
#include <vector>

namespace example {

// What an example does in its window; made once the window and its OpenGL context are there.
class Scene {
  public:
    virtual ~Scene() = default;
    // An event other than a quit or a change of size.
    virtual void handle(const SDL_Event& event) = 0;
    // The window's width over its height, at first and after every change of size.
    virtual void resize(float aspect) = 0;
    // Steers over the seconds since the previous frame and draws, after the window is cleared.
    virtual void frame(float seconds) = 0;
};

// Runs an example: reads "[--frames N]", opens a window titled title with depth 0 to 1 where the
// driver allows and relative mouse motion, makes the scene with the lines' shader program, and
// runs frames until the window closes, Escape is pressed or N frames are done. Returns the exit
// status: 0, 1 when the window or the shader failed, 2 for a bad command line.
int run(const char* name, const char* title, int argc, char** argv,
        const std::function<std::unique_ptr<Scene>(GLuint program)>& makeScene);

// Lines as pairs of points, uploaded once.
class Lines {
  public:
    explicit Lines(const std::vector<vantorel::Vector3>& points);
    ~Lines();
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;

    void draw(GLuint program, const vantorel::Matrix4& viewProjection,
              const vantorel::Vector3& eye) const;

  private:
    GLuint vertexArray_ = 0;
    GLuint buffer_ = 0;
    GLsizei count_ = 0;
};

// Lines one unit apart on the plane y = 0, from -halfSize to halfSize on x and z.
std::vector<vantorel::Vector3> grid(int halfSize);

}  // namespace example
