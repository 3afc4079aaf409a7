// SPDX-License-Identifier: Zlib
// Flies the Vantorel camera over a grid: the mouse looks around, W/S or the arrow keys move
// forward and back, A/D strafe (or yaw in flight), E/Q rise and sink, Space switches between
// first person and flight, M switches mouse smoothing, Escape quits.
//   fly [--frames N]    with --frames, quit by itself after N frames

#include <vantorel/camera.h>
#include <vantorel/smoothing_filter.h>

#include <algorithm>
#include <memory>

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

// -1, 0 or 1 along one movement direction from its two keys.
float push(const Uint8* keys, SDL_Scancode plus, SDL_Scancode plusToo, SDL_Scancode minus,
           SDL_Scancode minusToo) {
    // Either key of a pair counts once, and opposite keys held together cancel: 1 - 1 gives 0.
    return static_cast<float>((keys[plus] || keys[plusToo]) - (keys[minus] || keys[minusToo]));
}

class Fly : public example::Scene {
  public:
    explicit Fly(GLuint program) : program_(program), grid_(example::grid(GRID_HALF_SIZE)) {
        camera_.setBehavior(vantorel::FirstPerson);
        camera_.setPosition({0.0f, 1.5f, -8.0f});
        camera_.setMaxVelocity({4.0f, 4.0f, 4.0f});
    }

    void handle(const SDL_Event& event) override {
        if (event.type != SDL_KEYDOWN || event.key.repeat) {
            return;
        }
        if (event.key.keysym.sym == SDLK_SPACE) {
            const bool flying = camera_.getBehavior() == vantorel::Flight;
            camera_.setBehavior(flying ? vantorel::FirstPerson : vantorel::Flight);
        } else if (event.key.keysym.sym == SDLK_m) {
            smoothing_ = !smoothing_;
            filter_.reset();
        }
    }

    void resize(float aspect) override { camera_.setPerspectiveFovY(60.0f, aspect, 0.1f, 100.0f); }

    void frame(float seconds) override {
        steer(seconds);
        // Row vectors: the view acts first.
        grid_.draw(program_, camera_.getViewMatrix() * camera_.getProjectionMatrix(),
                   camera_.getPosition());
    }

  private:
    void steer(float seconds) {
        const Uint8* keys = SDL_GetKeyboardState(nullptr);
        Vector3 direction{
            push(keys, SDL_SCANCODE_D, SDL_SCANCODE_RIGHT, SDL_SCANCODE_A, SDL_SCANCODE_LEFT),
            push(keys, SDL_SCANCODE_E, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_Q, SDL_SCANCODE_PAGEDOWN),
            push(keys, SDL_SCANCODE_W, SDL_SCANCODE_UP, SDL_SCANCODE_S, SDL_SCANCODE_DOWN)};
        int countsX = 0;
        int countsY = 0;
        SDL_GetRelativeMouseState(&countsX, &countsY);
        vantorel::Vector2 motion{static_cast<float>(countsX), static_cast<float>(countsY)};
        if (smoothing_) {
            motion = filter_.smooth(motion, seconds);
        }

        if (camera_.getBehavior() == vantorel::FirstPerson) {
            camera_.rotate(motion.x * ROTATION_SPEED, motion.y * ROTATION_SPEED, 0.0f);
        } else {
            // In flight the mouse pitches and rolls; the sideways keys yaw instead of strafing.
            camera_.rotate(direction.x * KEY_YAW_RATE * seconds, -motion.y * ROTATION_SPEED,
                           motion.x * ROTATION_SPEED);
            direction.x = 0.0f;
        }
        camera_.updatePosition(direction, seconds);

        Vector3 eye = camera_.getPosition();
        eye.x = std::clamp(eye.x, BOUNDS_MIN.x, BOUNDS_MAX.x);
        eye.y = std::clamp(eye.y, BOUNDS_MIN.y, BOUNDS_MAX.y);
        eye.z = std::clamp(eye.z, BOUNDS_MIN.z, BOUNDS_MAX.z);
        camera_.setPosition(eye);
    }

    GLuint program_;
    example::Lines grid_;
    Camera camera_;
    vantorel::TimeConstantFilter filter_;
    bool smoothing_ = true;
};

}  // namespace

int main(int argc, char** argv) {
    return example::run("fly", "Vantorel fly", argc, argv,
                        [](GLuint program) { return std::make_unique<Fly>(program); });
}
