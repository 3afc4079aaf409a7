// SPDX-License-Identifier: Zlib
#include "example_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace example {

namespace {

// Both stages come from the same shader text: the define put in front, VERTEX or FRAGMENT, tells
// them apart. On failure the compiler's log goes to stderr and the result is 0, which loadProgram
// tests for.
GLuint compileStage(GLenum stage, const std::string& source, const char* define) {
    // GLSL wants the version line ahead of any other code, so it is added here and the shader file
    // cannot begin with its own.
    const std::string text = std::string("#version 330 core\n#define ") + define + "\n" + source;
    const char* pointer = text.c_str();
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &pointer, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "%s stage of %s: %s\n", define, LINES_SHADER, log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Needs a current OpenGL context. Returns 0 after printing the reason when the file cannot be
// opened, a stage does not compile or the program does not link.
GLuint loadProgram() {
    std::ifstream file(LINES_SHADER);
    std::stringstream source;
    source << file.rdbuf();
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", LINES_SHADER);
        return 0;
    }
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, source.str(), "VERTEX");
    const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, source.str(), "FRAGMENT");
    GLuint program = 0;
    // Both stages are compiled before either is tested, so one run reports the errors of both.
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            std::fprintf(stderr, "the shader of %s does not link\n", LINES_SHADER);
            glDeleteProgram(program);
            program = 0;
        }
    }
    // OpenGL ignores a 0 here, so a failed stage needs no test. An attached shader is only marked
    // for deletion and lives until the program goes.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

// A zero or null member means that part was not made; close relies on this to undo a half-finished
// open.
struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint program = 0;
};

// Releases in reverse order of making: the program needs its context, and the context its window.
void close(Window& w) {
    if (w.program) {
        glDeleteProgram(w.program);
    }
    if (w.context) {
        SDL_GL_DeleteContext(w.context);
    }
    if (w.window) {
        SDL_DestroyWindow(w.window);
    }
    w = Window{};
    SDL_Quit();
}

// On success the new context is current on this thread, ready for the scene's OpenGL calls. On
// failure nothing is left open.
bool open(Window& w, const char* title, int width, int height) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "%s: SDL_Init: %s\n", title, SDL_GetError());
        return false;
    }
    // SDL reads these attributes when it creates the window and context, so they have to be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    w.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    // A failed window leaves the context null too, so the one test below covers both, and the
    // message is printed before close makes further SDL calls.
    w.context = w.window ? SDL_GL_CreateContext(w.window) : nullptr;
    if (!w.context) {
        std::fprintf(stderr, "%s: OpenGL 3.3 window: %s\n", title, SDL_GetError());
        close(w);
        return false;
    }
    w.program = loadProgram();
    if (!w.program) {
        close(w);
        return false;
    }
    // Relative motion without a cursor; where the system refuses, the mouse still looks.
    SDL_SetRelativeMouseMode(SDL_TRUE);
    // The projection maps depth to 0..1. Where OpenGL offers clip control, it takes that range
    // as is and keeps the precision of the whole depth buffer; elsewhere 0..1 lies within
    // OpenGL's -1..1 and draws right, with half of the depth buffer's range unused.
    if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control")) {
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    }
    glEnable(GL_DEPTH_TEST);
    return true;
}

// Reads "[--frames N]": N, or 0 to run until the user quits. On a bad line prints why and
// returns -1.
long framesToRun(const char* name, int argc, char** argv) {
    if (argc == 1) {
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--frames") == 0) {
        char* end = nullptr;
        const long frames = std::strtol(argv[2], &end, 10);
        // The number must reach the end of the argument: "12x" stops at the x and is refused. An
        // empty argument converts to 0 and fails the lower bound.
        if (*end == '\0' && frames >= 1) {
            return frames;
        }
        std::fprintf(stderr, "%s: --frames needs a whole number of frames, 1 or more\n", name);
        return -1;
    }
    std::fprintf(stderr, "usage: %s [--frames N]\n", name);
    return -1;
}

// Seconds since the previous call, at most a tenth of a second: a long stall (a dragged
// window, a debugger) moves no further than that.
float secondsSince(Uint64& lastCounter) {
    const Uint64 counter = SDL_GetPerformanceCounter();
    // The counters are subtracted as integers; converted to float first, large values would lose
    // the small difference between two frames.
    const float seconds = static_cast<float>(counter - lastCounter) /
                          static_cast<float>(SDL_GetPerformanceFrequency());
    // The full counter is kept although the result is capped, so the rest of a stall is dropped:
    // after half a second the scene moves by 0.1 s, and the next frame is timed from here.
    lastCounter = counter;
    return std::min(seconds, 0.1f);
}

// Runs frames until the window closes, Escape is pressed or frameLimit frames are done (0: no
// limit).
void runFrames(Window& w, Scene& scene, long frameLimit) {
    Uint64 lastCounter = SDL_GetPerformanceCounter();
    for (long frame = 0; frameLimit == 0 || frame < frameLimit; ++frame) {
        // Empties the queue before drawing, so a frame sees all the input waiting for it. Quitting
        // returns at once, without drawing another frame.
        for (SDL_Event event; SDL_PollEvent(&event);) {
            if (event.type == SDL_QUIT ||
                (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
                return;
            }
            if (event.type == SDL_WINDOWEVENT &&
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // At least 1 each way, so a height of 0 cannot divide the aspect ratio by zero.
                const int width = std::max(event.window.data1, 1);
                const int height = std::max(event.window.data2, 1);
                glViewport(0, 0, width, height);
                scene.resize(static_cast<float>(width) / static_cast<float>(height));
            } else {
                scene.handle(event);
            }
        }
        glClearColor(0.02f, 0.02f, 0.03f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.frame(secondsSince(lastCounter));
        SDL_GL_SwapWindow(w.window);
    }
}

}  // namespace

int run(const char* name, const char* title, int argc, char** argv,
        const std::function<std::unique_ptr<Scene>(GLuint program)>& makeScene) {
    const long frameLimit = framesToRun(name, argc, argv);
    if (frameLimit < 0) {
        return 2;
    }
    constexpr int WIDTH = 960;
    constexpr int HEIGHT = 540;
    Window window;
    if (!open(window, title, WIDTH, HEIGHT)) {
        return 1;
    }
    {
        // The scene lives in its own block so that its destructor runs before close; OpenGL
        // objects it owns must be deleted while the context still exists.
        const std::unique_ptr<Scene> scene = makeScene(window.program);
        // The first aspect ratio, 960 / 540 or about 1.78, is given here without waiting for a
        // size event.
        scene->resize(static_cast<float>(WIDTH) / static_cast<float>(HEIGHT));
        runFrames(window, *scene, frameLimit);
    }
    close(window);
    return 0;
}

// Needs a current context. The vertex array remembers the buffer and layout set here, so draw only
// has to bind it.
Lines::Lines(const std::vector<vantorel::Vector3>& points)
    : count_(static_cast<GLsizei>(points.size())) {
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(points[0])),
                 points.data(), GL_STATIC_DRAW);
    // Attribute 0 is three floats per point, read from the buffer bound above; the binding must
    // come before this call.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(points[0]), nullptr);
    glEnableVertexAttribArray(0);
}

Lines::~Lines() {
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vertexArray_);
}

// The uniforms go to the program in use, so it is selected before they are set.
void Lines::draw(GLuint program, const vantorel::Matrix4& viewProjection,
                 const vantorel::Vector3& eye) const {
    glUseProgram(program);
    // Row vectors: the floats go up as they are, and the shader writes M * v.
    glUniformMatrix4fv(glGetUniformLocation(program, "viewProjection"), 1, GL_FALSE,
                       viewProjection.data());
    glUniform3f(glGetUniformLocation(program, "eye"), eye.x, eye.y, eye.z);
    glBindVertexArray(vertexArray_);
    // The count is of points, not lines: four points draw two lines.
    glDrawArrays(GL_LINES, 0, count_);
}

// Each step adds one line along z and one along x, four points in all. A halfSize of 1 steps
// through -1, 0 and 1 and gives 12 points, or 6 lines; a negative one gives none.
std::vector<vantorel::Vector3> grid(int halfSize) {
    std::vector<vantorel::Vector3> points;
    const float h = static_cast<float>(halfSize);
    for (int i = -halfSize; i <= halfSize; ++i) {
        const float f = static_cast<float>(i);
        points.insert(points.end(), {{f, 0, -h}, {f, 0, h}, {-h, 0, f}, {h, 0, f}});
    }
    return points;
}

}  // namespace example
