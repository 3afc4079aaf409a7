// SPDX-License-Identifier: Zlib
// Flies the Vantorel camera over a grid: the mouse looks around, W/S or the arrow keys move
// forward and back, A/D strafe (or yaw in flight), E/Q rise and sink, Space switches between
// first person and flight, M switches mouse smoothing, Escape quits.
//   fly [--frames N]    with --frames, quit by itself after N frames

#include <vantorel/camera.h>
#include <vantorel/smoothing_filter.h>

#include <algorithm>

#include "example_window.h"

using vantorel::Camera;
using vantorel::Vector3;

namespace {

constexpr float ROTATION_SPEED = 0.2f;  // degrees per count of mouse motion
constexpr float KEY_YAW_RATE = 90.0f;   // degrees per second for A/D in flight
constexpr int GRID_HALF_SIZE = 20;      // the grid spans -20 to 20 on x and z
// The camera stays over the grid, between a little above it and 10 units up.
constexpr Vector3 BOUNDS_MIN{-GRID_HALF_SIZE, 0.5f, -GRID_HALF_SIZE};
constexpr Vector3 BOUNDS_MAX{GRID_HALF_SIZE, 10.0f, GRID_HALF_SIZE};

void setUpCamera(Camera& camera, int width, int height) {
    camera.setPerspectiveFovY(60.0f, static_cast<float>(width) / static_cast<float>(height), 0.1f,
                              100.0f);
    camera.setBehavior(vantorel::FirstPerson);
    camera.setPosition({0.0f, 1.5f, -8.0f});
    camera.setMaxVelocity({4.0f, 4.0f, 4.0f});
}

// -1, 0 or 1 along one movement direction from its two keys.
float push(const Uint8* keys, SDL_Scancode plus, SDL_Scancode plusToo, SDL_Scancode minus,
           SDL_Scancode minusToo) {
    return static_cast<float>((keys[plus] || keys[plusToo]) - (keys[minus] || keys[minusToo]));
}

void steer(Camera& camera, vantorel::TimeConstantFilter& filter, bool smoothing, float seconds) {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    Vector3 direction{
        push(keys, SDL_SCANCODE_D, SDL_SCANCODE_RIGHT, SDL_SCANCODE_A, SDL_SCANCODE_LEFT),
        push(keys, SDL_SCANCODE_E, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_Q, SDL_SCANCODE_PAGEDOWN),
        push(keys, SDL_SCANCODE_W, SDL_SCANCODE_UP, SDL_SCANCODE_S, SDL_SCANCODE_DOWN)};
    int countsX = 0;
    int countsY = 0;
    SDL_GetRelativeMouseState(&countsX, &countsY);
    vantorel::Vector2 motion{static_cast<float>(countsX), static_cast<float>(countsY)};
    if (smoothing) {
        motion = filter.smooth(motion, seconds);
    }

    if (camera.getBehavior() == vantorel::FirstPerson) {
        camera.rotate(motion.x * ROTATION_SPEED, motion.y * ROTATION_SPEED, 0.0f);
    } else {
        // In flight the mouse pitches and rolls; the sideways keys yaw instead of strafing.
        camera.rotate(direction.x * KEY_YAW_RATE * seconds, -motion.y * ROTATION_SPEED,
                      motion.x * ROTATION_SPEED);
        direction.x = 0.0f;
    }
    camera.updatePosition(direction, seconds);

    Vector3 eye = camera.getPosition();
    eye.x = std::clamp(eye.x, BOUNDS_MIN.x, BOUNDS_MAX.x);
    eye.y = std::clamp(eye.y, BOUNDS_MIN.y, BOUNDS_MAX.y);
    eye.z = std::clamp(eye.z, BOUNDS_MIN.z, BOUNDS_MAX.z);
    camera.setPosition(eye);
}

}  // namespace

int main(int argc, char** argv) {
    const long frameLimit = example::framesToRun("fly", argc, argv);
    example::Window window;
    if (frameLimit < 0) {
        return 2;
    }
    if (!example::open(window, "Vantorel fly")) {
        return 1;
    }
    {
        const example::Lines grid(example::grid(GRID_HALF_SIZE));
        Camera camera;
        setUpCamera(camera, window.width, window.height);
        vantorel::TimeConstantFilter filter;
        bool smoothing = true;
        Uint64 lastCounter = SDL_GetPerformanceCounter();

        for (long frame = 0; frameLimit == 0 || frame < frameLimit; ++frame) {
            bool quit = false;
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
                        filter.reset();
                    }
                } else if (event.type == SDL_WINDOWEVENT &&
                           event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    window.width = std::max(event.window.data1, 1);
                    window.height = std::max(event.window.data2, 1);
                    glViewport(0, 0, window.width, window.height);
                    camera.setPerspectiveFovY(
                        60.0f, static_cast<float>(window.width) / window.height, 0.1f, 100.0f);
                }
            }
            if (quit) {
                break;
            }
            steer(camera, filter, smoothing, example::secondsSince(lastCounter));
            glClearColor(0.02f, 0.02f, 0.03f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // Row vectors: the view acts first.
            grid.draw(window.program, camera.getViewMatrix() * camera.getProjectionMatrix(),
                      camera.getPosition());
            SDL_GL_SwapWindow(window.window);
        }
    }
    example::close(window);
    return 0;
}
