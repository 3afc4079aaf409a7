// SPDX-License-Identifier: Zlib
#pragma once

// What the examples share: the command line, an OpenGL 3.3 window with depth 0 to 1 where the
// driver allows, and a batch of lines drawn through the camera's matrices.

#include <SDL.h>
#include <epoxy/gl.h>
#include <vantorel/math.h>

#include <vector>

namespace example {

// Reads "[--frames N]": N, or 0 to run until the user quits. On a bad line prints why and
// returns -1.
long framesToRun(const char* name, int argc, char** argv);

struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint program = 0;
    int width = 960;
    int height = 540;
};

// Opens the window with the lines' shader and relative mouse motion; false after printing
// why.
bool open(Window& window, const char* title);
void close(Window& window);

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

// Seconds since the previous call, at most a tenth of a second: a long stall (a dragged
// window, a debugger) moves no further than that.
float secondsSince(Uint64& lastCounter);

}  // namespace example
