// SPDX-License-Identifier: Zlib
// Flies the Vantorel camera over a grid: the mouse looks around, W/S or the arrow keys move
// forward and back, A/D strafe (or yaw in flight), E/Q rise and sink, Space switches between
// first person and flight, M switches mouse smoothing, Escape quits.
//   fly [--frames N]    with --frames, quit by itself after N frames

#include <SDL.h>
#include <epoxy/gl.h>
#include <vantorel/camera.h>
#include <vantorel/smoothing_filter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using vantorel::Camera;
using vantorel::Vector3;

namespace {

constexpr float ROTATION_SPEED = 0.2f;  // degrees per count of mouse motion
constexpr float KEY_YAW_RATE = 90.0f;   // degrees per second for A/D in flight
constexpr int GRID_HALF_SIZE = 20;      // the grid spans -20 to 20 on x and z
// The camera stays over the grid, between a little above it and 10 units up.
constexpr Vector3 BOUNDS_MIN{-GRID_HALF_SIZE, 0.5f, -GRID_HALF_SIZE};
constexpr Vector3 BOUNDS_MAX{GRID_HALF_SIZE, 10.0f, GRID_HALF_SIZE};

// Returns the exit status 1, so that main can report a failure and leave in one statement.
int fail(const char* what, const char* why) {
    std::fprintf(stderr, "fly: %s: %s\n", what, why);
    return 1;
}

// ---- init --------------------------------------------------------------------------------

GLuint compileStage(GLenum stage, const std::string& source, const char* define) {
    // GLSL wants #version ahead of everything else, so it goes first and the file's text must not
    // bring its own. The define that follows, VERTEX or FRAGMENT, lets one file hold both stages.
    const std::string text = std::string("#version 330 core\n#define ") + define + "\n" + source;
    const char* pointer = text.c_str();
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &pointer, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // The log starts zeroed, so it prints as an empty string if the driver writes nothing; a
    // longer message is cut to 1023 characters.
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "fly: %s stage of %s: %s\n", define, FLY_SHADER, log);
        glDeleteShader(shader);
        // OpenGL never names a shader 0, so loadProgram can take it as failure.
        return 0;
    }
    return shader;
}

GLuint loadProgram() {
    std::ifstream file(FLY_SHADER);
    std::stringstream source;
    source << file.rdbuf();
    // A file that could not be opened has its fail state set, and this stops before an empty
    // source reaches the compiler.
    if (!file) {
        std::fprintf(stderr, "fly: cannot read %s\n", FLY_SHADER);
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
            std::fprintf(stderr, "fly: the shader of %s does not link\n", FLY_SHADER);
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A shader attached to a program is only marked here and lives until the program is deleted.
    // The name 0 of a stage that failed is silently ignored, so every path can share these two
    // calls.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

// Lines one unit apart on the plane y = 0: one along z and one along x per step.
std::vector<Vector3> gridLines() {
    std::vector<Vector3> points;
    const float h = GRID_HALF_SIZE;
    // Both ends are included: 41 steps of four points give 164 vertices, or 82 lines. Consecutive
    // pairs form a line, as GL_LINES in draw expects.
    for (int i = -GRID_HALF_SIZE; i <= GRID_HALF_SIZE; ++i) {
        const float f = static_cast<float>(i);
        points.insert(points.end(), {{f, 0, -h}, {f, 0, h}, {-h, 0, f}, {h, 0, f}});
    }
    return points;
}

void setUpCamera(Camera& camera, int width, int height) {
    // The resize handler in main repeats these projection values, apart from the aspect ratio, so
    // a change here belongs there too. The longest sight line within the bounds, about 57 units
    // corner to corner, stays inside the far distance of 100.
    camera.perspective(90.0f, static_cast<float>(width) / static_cast<float>(height), 0.1f, 100.0f);
    camera.setBehavior(vantorel::FirstPerson);
    camera.setPosition({0.0f, 1.5f, -8.0f});
    camera.setAcceleration({8.0f, 8.0f, 8.0f});
    camera.setMaxVelocity({4.0f, 4.0f, 4.0f});
}

// ---- frame -------------------------------------------------------------------------------

// -1, 0 or 1 along one movement direction from its two keys.
float push(const Uint8* keys, SDL_Scancode plus, SDL_Scancode plusToo, SDL_Scancode minus,
           SDL_Scancode minusToo) {
    // Either key of a pair counts once, and opposite keys held together cancel: 1 - 1 gives 0.
    return static_cast<float>((keys[plus] || keys[plusToo]) - (keys[minus] || keys[minusToo]));
}

// Applies one frame of input to the camera: turn, move, then clamp. Expects main to have drained
// the event queue first, because that is what refreshes SDL's key and mouse state.
void steer(Camera& camera, vantorel::SmoothingFilter& filter, bool smoothing, float seconds) {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    Vector3 direction{
        push(keys, SDL_SCANCODE_D, SDL_SCANCODE_RIGHT, SDL_SCANCODE_A, SDL_SCANCODE_LEFT),
        push(keys, SDL_SCANCODE_E, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_Q, SDL_SCANCODE_PAGEDOWN),
        push(keys, SDL_SCANCODE_W, SDL_SCANCODE_UP, SDL_SCANCODE_S, SDL_SCANCODE_DOWN)};
    int countsX = 0;
    int countsY = 0;
    // Gives the motion since the previous call, so it is read every frame, whatever the mode, and
    // nothing piles up into a later jump.
    SDL_GetRelativeMouseState(&countsX, &countsY);
    vantorel::Vector2 motion{static_cast<float>(countsX), static_cast<float>(countsY)};
    if (smoothing) {
        motion = filter.smooth(motion);
    }

    // Mouse counts are already a distance, so they are not scaled by time: 10 counts turn 2
    // degrees at any frame rate. The yaw keys in flight are a rate and do need it: 90 degrees per
    // second over 1/60 s is 1.5 degrees.
    if (camera.getBehavior() == vantorel::FirstPerson) {
        camera.rotate(motion.x * ROTATION_SPEED, motion.y * ROTATION_SPEED, 0.0f);
    } else {
        // In flight the mouse pitches and rolls; the sideways keys yaw instead of strafing.
        camera.rotate(direction.x * KEY_YAW_RATE * seconds, -motion.y * ROTATION_SPEED,
                      motion.x * ROTATION_SPEED);
        // The sideways push has been spent on yaw; left in place, it would also strafe in
        // updatePosition.
        direction.x = 0.0f;
    }
    camera.updatePosition(direction, seconds);

    // Works on a copy and writes it back after the move, so the position that draw reads is
    // already inside the bounds.
    Vector3 eye = camera.getPosition();
    eye.x = std::clamp(eye.x, BOUNDS_MIN.x, BOUNDS_MAX.x);
    eye.y = std::clamp(eye.y, BOUNDS_MIN.y, BOUNDS_MAX.y);
    eye.z = std::clamp(eye.z, BOUNDS_MIN.z, BOUNDS_MAX.z);
    camera.setPosition(eye);
}

void draw(const Camera& camera, GLuint program, GLsizei vertexCount) {
    glClearColor(0.02f, 0.02f, 0.03f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // View comes before projection, the order for row vectors. OpenGL reads the same sixteen
    // floats column by column, which turns them into the column-vector form, so the upload asks
    // for no transpose.
    vantorel::Matrix4 viewProjection;
    vantorel::D3DXMatrixMultiply(&viewProjection, &camera.getViewMatrix(),
                                 &camera.getProjectionMatrix());
    // The glUniform calls write to the program in use, so this has to precede them.
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "viewProjection"), 1, GL_FALSE,
                       &viewProjection.m[0][0]);
    const Vector3& eye = camera.getPosition();
    glUniform3f(glGetUniformLocation(program, "eye"), eye.x, eye.y, eye.z);
    // Draws from the vertex array that main leaves bound.
    glDrawArrays(GL_LINES, 0, vertexCount);
}

}  // namespace

int main(int argc, char** argv) {
    long frameLimit = 0;  // 0: until the user quits
    if (argc == 3 && std::strcmp(argv[1], "--frames") == 0) {
        char* end = nullptr;
        frameLimit = std::strtol(argv[2], &end, 10);
        // Text after the digits, as in "12x", leaves end short of the terminator; an empty
        // argument parses as 0 and falls to the lower limit.
        if (*end != '\0' || frameLimit < 1) {
            return fail("--frames", "needs a whole number of frames, 1 or more");
        }
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: fly [--frames N]\n");
        return 2;
    }

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return fail("SDL_Init", SDL_GetError());
    }
    // SDL reads these attributes when it creates the window and the context, so they are set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    int width = 960;
    int height = 540;
    SDL_Window* window =
        SDL_CreateWindow("Vantorel fly", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                         height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    const GLuint program = context ? loadProgram() : 0;
    // Each step above yields null or 0 once an earlier one failed, so one test covers all. With a
    // context, the failure was in loadProgram, which has already printed its reason.
    if (!program) {
        const int status = context ? 1 : fail("OpenGL 3.3 window", SDL_GetError());
        SDL_Quit();
        return status;
    }
    // Relative motion without a cursor; where the system refuses, the mouse still looks.
    SDL_SetRelativeMouseMode(SDL_TRUE);

    const std::vector<Vector3> grid = gridLines();
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    // A core profile needs a bound vertex array before attributes can be set. It records the
    // buffer and layout below, which relies on Vector3 being three packed floats.
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.size() * sizeof(Vector3)),
                 grid.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3), nullptr);
    glEnableVertexAttribArray(0);
    // The projection maps depth to 0..1; OpenGL's -1..1 holds that range, so it draws as is.
    glEnable(GL_DEPTH_TEST);

    Camera camera;
    setUpCamera(camera, width, height);
    vantorel::SmoothingFilter filter;
    bool smoothing = true;
    Uint64 lastCounter = SDL_GetPerformanceCounter();

    for (long frame = 0; frameLimit == 0 || frame < frameLimit; ++frame) {
        bool quit = false;
        // Empties the queue even after a quit request; the loop is left afterwards, before another
        // frame is drawn.
        for (SDL_Event event; SDL_PollEvent(&event);) {
            if (event.type == SDL_QUIT) {
                quit = true;
            } else if (event.type == SDL_KEYDOWN && !event.key.repeat) {
                const SDL_Keycode key = event.key.keysym.sym;
                quit = quit || key == SDLK_ESCAPE;
                if (key == SDLK_SPACE) {
                    const bool flying = camera.getBehavior() == vantorel::Flight;
                    camera.setBehavior(flying ? vantorel::FirstPerson : vantorel::Flight);
                } else if (key == SDLK_m) {
                    smoothing = !smoothing;
                    // The filter gets no motion while smoothing is off, so each switch starts it
                    // afresh.
                    filter.reset();
                }
            } else if (event.type == SDL_WINDOWEVENT &&
                       event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // At least 1, so that the aspect ratio never divides by zero.
                width = std::max(event.window.data1, 1);
                height = std::max(event.window.data2, 1);
                glViewport(0, 0, width, height);
                camera.perspective(90.0f, static_cast<float>(width) / height, 0.1f, 100.0f);
            }
        }
        if (quit) {
            break;
        }
        const Uint64 counter = SDL_GetPerformanceCounter();
        // A long stall (a dragged window, a debugger) moves no further than a tenth of a second.
        const float seconds = std::min(
            static_cast<float>(counter - lastCounter) / SDL_GetPerformanceFrequency(), 0.1f);
        // Takes the true time, not the capped one: after a stall of 0.5 s the frame advances 0.1 s
        // and the remaining 0.4 s is dropped, not caught up later.
        lastCounter = counter;

        steer(camera, filter, smoothing, seconds);
        draw(camera, program, static_cast<GLsizei>(grid.size()));
        SDL_GL_SwapWindow(window);
    }

    // The OpenGL objects go while their context is still current, then the context, its window and
    // SDL itself.
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgram(program);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
