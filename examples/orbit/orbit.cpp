// SPDX-License-Identifier: Zlib
// Orbits the Vantorel camera around a marker that travels in a circle over a grid: the mouse
// circles the camera around its target, the wheel zooms, F switches between following the
// marker and staying, W/A/S/D pan the target while it stays, Escape quits.
//   orbit [--frames N]    with --frames, quit by itself after N frames

#include <vantorel/camera.h>
#include <vantorel/smoothing_filter.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "example_window.h"

using vantorel::Camera;
using vantorel::Vector3;

namespace {

constexpr float ROTATION_SPEED = 0.25f;  // degrees per count of mouse motion
constexpr float ZOOM_PER_NOTCH = 0.9f;   // one notch of the wheel comes 10% closer
constexpr float MARKER_RADIUS = 6.0f;    // the marker's circle about the origin
constexpr float MARKER_SPEED = 0.3f;     // radians per second along it
constexpr int GRID_HALF_SIZE = 20;

// A marker of three crossed lines, half a unit long each way, at the origin.
std::vector<Vector3> markerLines() {
    return {{-0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f},  {0.0f, -0.5f, 0.0f},
            {0.0f, 0.5f, 0.0f},  {0.0f, 0.0f, -0.5f}, {0.0f, 0.0f, 0.5f}};
}

Vector3 markerAt(float seconds) {
    const float angle = MARKER_SPEED * seconds;
    return {MARKER_RADIUS * std::cos(angle), 0.5f, MARKER_RADIUS * std::sin(angle)};
}

void setUpCamera(Camera& camera, int width, int height) {
    camera.setPerspectiveFovY(60.0f, static_cast<float>(width) / static_cast<float>(height), 0.1f,
                              200.0f);
    camera.setBehavior(vantorel::Orbit);
    camera.setOrbitDistanceLimits(1.5f, 40.0f);
    // Never below the floor's horizon, never over the pole.
    camera.setOrbitPitchLimits(-89.0f, -5.0f);
    camera.lookAt({0.0f, 4.0f, -10.0f}, markerAt(0.0f));
}

float push(const Uint8* keys, SDL_Scancode plus, SDL_Scancode minus) {
    return static_cast<float>(keys[plus] - keys[minus]);
}

}  // namespace

int main(int argc, char** argv) {
    const long frameLimit = example::framesToRun("orbit", argc, argv);
    example::Window window;
    if (frameLimit < 0) {
        return 2;
    }
    if (!example::open(window, "Vantorel orbit")) {
        return 1;
    }
    {
        const example::Lines grid(example::grid(GRID_HALF_SIZE));
        const example::Lines marker(markerLines());
        Camera camera;
        setUpCamera(camera, window.width, window.height);
        vantorel::TimeConstantFilter filter;
        bool following = true;
        float travelled = 0.0f;
        Uint64 lastCounter = SDL_GetPerformanceCounter();

        for (long frame = 0; frameLimit == 0 || frame < frameLimit; ++frame) {
            bool quit = false;
            for (SDL_Event event; SDL_PollEvent(&event);) {
                if (event.type == SDL_QUIT) {
                    quit = true;
                } else if (event.type == SDL_KEYDOWN && !event.key.repeat) {
                    quit = quit || event.key.keysym.sym == SDLK_ESCAPE;
                    following = following != (event.key.keysym.sym == SDLK_f);
                } else if (event.type == SDL_MOUSEWHEEL) {
                    camera.zoom(std::pow(ZOOM_PER_NOTCH, static_cast<float>(event.wheel.y)));
                } else if (event.type == SDL_WINDOWEVENT &&
                           event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    window.width = std::max(event.window.data1, 1);
                    window.height = std::max(event.window.data2, 1);
                    glViewport(0, 0, window.width, window.height);
                    camera.setPerspectiveFovY(
                        60.0f, static_cast<float>(window.width) / window.height, 0.1f, 200.0f);
                }
            }
            if (quit) {
                break;
            }
            const float seconds = example::secondsSince(lastCounter);
            travelled += seconds;
            int countsX = 0;
            int countsY = 0;
            SDL_GetRelativeMouseState(&countsX, &countsY);
            const vantorel::Vector2 motion =
                filter.smooth({static_cast<float>(countsX), static_cast<float>(countsY)}, seconds);
            camera.rotate(motion.x * ROTATION_SPEED, motion.y * ROTATION_SPEED, 0.0f);
            const Vector3 markerPosition = markerAt(travelled);
            if (following) {
                camera.setOrbitTarget(markerPosition);
            } else {
                const Uint8* keys = SDL_GetKeyboardState(nullptr);
                camera.updatePosition({push(keys, SDL_SCANCODE_D, SDL_SCANCODE_A), 0.0f,
                                       push(keys, SDL_SCANCODE_W, SDL_SCANCODE_S)},
                                      seconds);
            }

            glClearColor(0.02f, 0.02f, 0.03f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            const vantorel::Matrix4 viewProjection =
                camera.getViewMatrix() * camera.getProjectionMatrix();
            grid.draw(window.program, viewProjection, camera.getPosition());
            // The marker's lines moved to where it is: a translation in row 4.
            vantorel::Matrix4 placed = vantorel::Matrix4::identity();
            placed(4, 1) = markerPosition.x;
            placed(4, 2) = markerPosition.y;
            placed(4, 3) = markerPosition.z;
            marker.draw(window.program, placed * viewProjection, camera.getPosition());
            SDL_GL_SwapWindow(window.window);
        }
    }
    example::close(window);
    return 0;
}
