// SPDX-License-Identifier: Zlib
// Orbits the Vantorel camera around a marker that travels in a circle over a grid: the mouse
// circles the camera around its target, the wheel zooms, F switches between following the
// marker and staying, W/A/S/D pan the target while it stays, Escape quits.
//   orbit [--frames N]    with --frames, quit by itself after N frames

#include <vantorel/camera.h>
#include <vantorel/smoothing_filter.h>

#include <cmath>
#include <memory>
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

float push(const Uint8* keys, SDL_Scancode plus, SDL_Scancode minus) {
    return static_cast<float>(keys[plus] - keys[minus]);
}

class Orbit : public example::Scene {
  public:
    explicit Orbit(GLuint program)
        : program_(program), grid_(example::grid(GRID_HALF_SIZE)), marker_(markerLines()) {
        camera_.setBehavior(vantorel::Orbit);
        camera_.setOrbitDistanceLimits(1.5f, 40.0f);
        // Never below the floor's horizon, never over the pole.
        camera_.setOrbitPitchLimits(-89.0f, -5.0f);
        camera_.lookAt({0.0f, 4.0f, -10.0f}, markerAt(0.0f));
    }

    void handle(const SDL_Event& event) override {
        if (event.type == SDL_MOUSEWHEEL) {
            camera_.zoom(std::pow(ZOOM_PER_NOTCH, static_cast<float>(event.wheel.y)));
        } else if (event.type == SDL_KEYDOWN && !event.key.repeat &&
                   event.key.keysym.sym == SDLK_f) {
            following_ = !following_;
        }
    }

    void resize(float aspect) override { camera_.setPerspectiveFovY(60.0f, aspect, 0.1f, 200.0f); }

    void frame(float seconds) override {
        travelled_ += seconds;
        int countsX = 0;
        int countsY = 0;
        SDL_GetRelativeMouseState(&countsX, &countsY);
        const vantorel::Vector2 motion =
            filter_.smooth({static_cast<float>(countsX), static_cast<float>(countsY)}, seconds);
        camera_.rotate(motion.x * ROTATION_SPEED, motion.y * ROTATION_SPEED, 0.0f);
        const Vector3 markerPosition = markerAt(travelled_);
        if (following_) {
            camera_.setOrbitTarget(markerPosition);
        } else {
            const Uint8* keys = SDL_GetKeyboardState(nullptr);
            camera_.updatePosition({push(keys, SDL_SCANCODE_D, SDL_SCANCODE_A), 0.0f,
                                    push(keys, SDL_SCANCODE_W, SDL_SCANCODE_S)},
                                   seconds);
        }

        const vantorel::Matrix4 viewProjection =
            camera_.getViewMatrix() * camera_.getProjectionMatrix();
        grid_.draw(program_, viewProjection, camera_.getPosition());
        // The marker's lines moved to where it is: a translation in row 4.
        vantorel::Matrix4 placed = vantorel::Matrix4::identity();
        placed(4, 1) = markerPosition.x;
        placed(4, 2) = markerPosition.y;
        placed(4, 3) = markerPosition.z;
        marker_.draw(program_, placed * viewProjection, camera_.getPosition() - markerPosition);
    }

  private:
    GLuint program_;
    example::Lines grid_;
    example::Lines marker_;
    Camera camera_;
    vantorel::TimeConstantFilter filter_;
    bool following_ = true;
    float travelled_ = 0.0f;
};

}  // namespace

int main(int argc, char** argv) {
    return example::run("orbit", "Vantorel orbit", argc, argv,
                        [](GLuint program) { return std::make_unique<Orbit>(program); });
}
