// SPDX-License-Identifier: Zlib
// Uses every public call of the camera package, so that a change to its surface breaks this
// build. It also runs: a few results that only a working library gives, exit status 1 if one
// is off.

#include <vantorel/camera.h>
#include <vantorel/math.h>
#include <vantorel/smoothing_filter.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Checks add to this count and carry on, so one run reports each that is off; main turns it into
// the exit status.
int failures = 0;

void expectNear(float actual, float expected, const char* what) {
    // Written as a negated <= so that a NaN, for which comparisons are false, counts as a failure
    // too.
    if (!(std::fabs(actual - expected) <= 1e-4f)) {
        std::fprintf(stderr, "%s: %g, expected %g\n", what, actual, expected);
        ++failures;
    }
}

void expectTrue(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "%s does not hold\n", what);
        ++failures;
    }
}

void useMath() {
    using namespace vantorel;
    // constexpr makes the compiler evaluate the operators, so one that stops being constexpr
    // breaks the build. The value is (3, 4); half of it is (1.5, 2) with length 2.5, which gives
    // the 0.6 below.
    constexpr Vector2 v2 = Vector2{3.0f, 4.0f} + Vector2{} - Vector2{} * 2.0f;
    expectNear(normalize(0.5f * v2).x, 0.6f, "normalize(Vector2)");
    expectTrue(v2 == Vector2{3.0f, 4.0f} && v2 != Vector2{}, "Vector2 ==");

    constexpr Vector3 a{1.0f, 0.0f, 0.0f};
    constexpr Vector3 b{0.0f, 1.0f, 0.0f};
    // Comes to (1, 1, 0) - (0.5, 0, 0) + (0, 0.5, 0) - (1, 0, 0) = (-0.5, 1.5, 0), which is not
    // zero and so can be normalized.
    constexpr Vector3 sum = (a + b) - a * 0.5f + 2.0f * b / 4.0f + -a;
    static_assert(cross(a, b) == Vector3{0.0f, 0.0f, 1.0f} && dot(a, b) == 0.0f);
    expectNear(length(normalize(sum)), 1.0f, "normalize(Vector3)");
    expectTrue(sum != a, "Vector3 !=");

    const Vector4 v4{0.0f, 0.0f, 2.0f, 0.0f};
    expectNear(normalize(v4).z, 1.0f, "normalize(Vector4)");
    expectTrue(v4 == v4 && !(v4 != v4), "Vector4 ==");
    constexpr Color4 color{1.0f, 1.0f, 0.0f, 1.0f};
    static_assert(color == color && !(color != color));

    const Quaternion yaw = Quaternion::fromAxisAngle(b, 90.0f * DEGREES_TO_RADIANS);
    // The second factor is no turn at all, so the product is still 90 degrees about y.
    const Quaternion turn = normalize(yaw * Quaternion::fromYawPitchRoll(0.0f, 0.0f, 0.0f));
    expectNear((turn * Vector3{0.0f, 0.0f, 1.0f}).x, 1.0f, "q * v turns +z to +x about +y");
    expectNear(dot(turn * conjugate(turn), Quaternion::identity()), 1.0f, "conjugate");
    expectTrue(turn == turn && turn != conjugate(turn), "Quaternion ==");

    constexpr Matrix4 identity = Matrix4::identity();
    const Matrix4 rotation = identity * Matrix4::rotation(turn);
    // Row 1 is where the x axis goes: the turn that takes +z to +x takes +x to -z.
    expectNear(rotation(1, 3), -1.0f, "a row vector along x turned 90 degrees about y");
    const Vector4 turned = Vector4{1.0f, 0.0f, 0.0f, 1.0f} * rotation;
    expectNear(turned.z, -1.0f, "Vector4 * Matrix4");
    expectTrue(transpose(rotation) != rotation && transpose(transpose(rotation)) == rotation,
               "transpose");
    // The sign is dropped because q and -q are the same rotation. For 90 degrees the y part is the
    // sine of half the angle, sin 45 = 0.7071.
    expectNear(std::fabs(quaternionFromMatrix(rotation).y), std::sin(0.25f * 3.14159265f),
               "quaternionFromMatrix");
    expectNear(rotation.data()[2], -1.0f, "data() row by row");
    expectNear(std::asin(1.0f) * RADIANS_TO_DEGREES, 90.0f, "RADIANS_TO_DEGREES");

    expectNear(perspectiveFovY(1.5707964f, 2.0f, 0.1f, 100.0f)(2, 2), 1.0f, "perspectiveFovY");
    expectNear(perspectiveFovX(1.5707964f, 2.0f, 0.1f, 100.0f)(1, 1), 1.0f, "perspectiveFovX");
    // The element is -zNear * zFar / (zFar - zNear) = -1 * 2 / (2 - 1), whatever the two scales
    // are.
    expectNear(perspectiveFromScales(2.0f, 3.0f, 1.0f, 2.0f)(4, 3), -2.0f, "perspectiveFromScales");
}

void useCamera() {
    using namespace vantorel;
    Camera camera;
    // Each call replaces the projection before it. At an aspect of 1 and 90 degrees the x scale is
    // 1, which is checked further down.
    camera.setPerspectiveFovY(90.0f, 1.0f, 0.1f, 100.0f);
    camera.setPerspectiveFovX(90.0f, 1.0f, 0.1f, 100.0f);
    camera.setPerspectiveFovXZoomedByAspect(90.0f, 1.0f, 0.1f, 100.0f);
    camera.setBehavior(Flight);
    camera.setPosition({0.0f, 1.0f, 0.0f});
    camera.lookAt(camera.getPosition(), camera.getPosition() + WORLD_X_AXIS);
    camera.lookAt(camera.getPosition(), camera.getPosition() + WORLD_X_AXIS, WORLD_Y_AXIS);
    camera.setBehavior(FirstPerson);
    // A positive heading takes +z to +x, so -90 degrees from the +x the camera was looking along
    // ends at +z. The axis and view row checks below rely on that.
    camera.rotate(-90.0f, 0.0f, 0.0f);
    camera.updateViewMatrix();
    expectNear(camera.getZAxis().z, 1.0f, "turned back to +z");
    camera.setOrientation(camera.getOrientation());

    // A new camera moves: its defaults accelerate it to 2 units per second.
    expectTrue(camera.getIntegration() == Integration::Exact, "exact integration at first");
    camera.setIntegration(camera.getIntegration());
    camera.setAcceleration(camera.getAcceleration());
    camera.setMaxVelocity(camera.getMaxVelocity());
    camera.setCurrentVelocity({0.0f, 0.0f, 0.0f});
    // Sixty steps make one second. At 8 units per second squared the limit of 2 is reached after
    // 0.25 s and 0.25 units; the other 0.75 s add 1.5, together 1.75. Adding each frame's final
    // velocity instead would make the first part 0.267, well outside the tolerance.
    for (int frame = 0; frame < 60; ++frame) {
        camera.updatePosition({0.0f, 0.0f, 1.0f}, 1.0f / 60.0f);
    }
    expectNear(camera.getCurrentVelocity().z, 2.0f, "velocity held at its limit");
    expectNear(camera.getPosition().z, 1.75f, "a second from rest at a = 8 up to 2");
    camera.move(0.0f, WORLD_Y_AXIS.y, 0.0f);
    expectNear(camera.getPosition().y, 2.0f, "moved up one unit");

    const Camera::State saved = camera.state();
    std::string whyNot;
    const auto read = stateFromText(toText(saved), &whyNot);
    expectTrue(read.has_value(), "the state's text reads back");
    Camera restored;
    // Falls back to the saved state when the text did not read, so the run goes on and the failure
    // counted above is still reported.
    restored.setState(read.value_or(saved));
    // Compared without a tolerance: the text has to bring back the floats behind the view matrix
    // exactly.
    expectTrue(restored.getViewMatrix() == camera.getViewMatrix(), "the state restored");

    const CameraBehavior behavior = camera.getBehavior();
    const float pitch = camera.getAccumulatedPitchDegrees();
    const Matrix4& view = camera.getViewMatrix();
    const Matrix4& projection = camera.getProjectionMatrix();
    const Quaternion& orientation = camera.getOrientation();
    expectTrue(behavior == FirstPerson, "behaviour");
    expectNear(pitch, 0.0f, "accumulated pitch");
    // Row 4 holds the translation. The camera stands upright at y = 2, so the world moves down by
    // 2.
    expectNear(view(4, 2), -2.0f, "view row 4");
    expectNear(projection(1, 1), 1.0f, "projection m11");
    expectNear(camera.getXAxis().x + camera.getYAxis().y, 2.0f, "axes");
    expectNear(std::fabs(orientation.w), 1.0f, "orientation");

    camera.setBehavior(Orbit);
    camera.setOrbitDistanceLimits(1.0f, 10.0f);
    camera.setOrbitPitchLimits(-80.0f, 0.0f);
    camera.setOrbitDistance(4.0f);
    // Zooming multiplies the distance: 4 * 0.5 = 2, inside the limits of 1 and 10 set above.
    camera.zoom(0.5f);
    camera.setOrbitTarget({0.0f, 0.0f, 0.0f});
    expectNear(camera.getOrbitDistance(), 2.0f, "zoomed in by half");
    expectNear(length(camera.getOrbitTarget()), 0.0f, "the target followed");
}

void useSmoothingFilters() {
    vantorel::SmoothingFilter filter(vantorel::SmoothingFilter::DEFAULT_HISTORY_SIZE,
                                     vantorel::SmoothingFilter::DEFAULT_WEIGHT_MODIFIER);
    filter.setWeightModifier(filter.weightModifier());
    const vantorel::Vector2 first = filter.smooth({10.0f, 0.0f});
    expectNear(first.x, 4.0f, "first smoothed sample");
    filter.reset();
    // Had the earlier sample of 10 stayed in the history, it would pull this result above 0.
    expectNear(filter.smooth({0.0f, 0.0f}).x, 0.0f, "smoothed after reset");
    expectNear(static_cast<float>(filter.historySize()), 10.0f, "history size");

    vantorel::TimeConstantFilter byTime(vantorel::TimeConstantFilter::DEFAULT_TIME_CONSTANT);
    byTime.setTimeConstant(byTime.timeConstant());
    // After one time constant 1 - 1/e of the step is covered, 6.32 of 10.
    expectNear(byTime.smooth({10.0f, 0.0f}, 0.02f).x, 10.0f * (1.0f - std::exp(-1.0f)),
               "one time constant");
    byTime.reset();
    expectNear(byTime.smooth({0.0f, 0.0f}, 0.02f).x, 0.0f, "after reset");
}

}  // namespace

int main() {
    useMath();
    useCamera();
    useSmoothingFilters();
    return failures == 0 ? 0 : 1;
}
