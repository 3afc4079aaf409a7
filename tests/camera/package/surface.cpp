// SPDX-License-Identifier: Zlib
// Uses every public call of the camera package, so that a change to its surface breaks this
// build. It also runs: a few results that only a working library gives, exit status 1 if one
// is off.

#include <vantorel/camera.h>
#include <vantorel/math.h>
#include <vantorel/smoothing_filter.h>

#include <cmath>
#include <cstdio>

namespace {

// Three independent passes over the maths, the camera and the smoothing filter compare results
// with known values. A mismatch goes to stderr and raises this count, and the run carries on, so
// one run can report several results that are off before main turns the count into the exit
// status.
int failures = 0;

void expectNear(float actual, float expected, const char* what) {
    if (std::fabs(actual - expected) > 1e-4f) {
        std::fprintf(stderr, "%s: %g, expected %g\n", what, actual, expected);
        ++failures;
    }
}

void useMath() {
    using namespace vantorel;
    const Vector2 v2 = Vector2{3.0f, 4.0f} - Vector2{0.0f, 0.0f};
    Vector2 n2;
    D3DXVec2Normalize(&n2, &v2);
    expectNear(n2.x, 0.6f, "Vec2Normalize");

    const Vector3 a{1.0f, 0.0f, 0.0f};
    const Vector3 b{0.0f, 1.0f, 0.0f};
    // Takes the operators through one expression: (1, 1, 0) less (0.5, 0, 0) plus (0, 0.5, 0)
    // gives (0.5, 1.5, 0). That is not of unit length, so the dot product below is 1 only after
    // normalizing.
    const Vector3 sum = (a + b) - a * 0.5f + 2.0f * b / 4.0f;
    Vector3 n3;
    D3DXVec3Normalize(&n3, &sum);
    expectNear(cross(a, b).z, 1.0f, "cross");
    expectNear(dot(n3, n3), 1.0f, "Vec3Normalize");

    const Vector4 v4{0.0f, 0.0f, 2.0f, 0.0f};
    Vector4 n4;
    D3DXVec4Normalize(&n4, &v4);
    expectNear(n4.z, 1.0f, "Vec4Normalize");
    [[maybe_unused]] const Color4 color{1.0f, 1.0f, 0.0f, 1.0f};

    Quaternion yaw;
    D3DXQuaternionRotationAxis(&yaw, &b, 90.0f * DEGREES_TO_RADIANS);
    Quaternion turn;
    D3DXQuaternionRotationYawPitchRoll(&turn, 0.0f, 0.0f, 0.0f);
    D3DXQuaternionMultiply(&turn, &turn, &yaw);
    D3DXQuaternionNormalize(&turn, &turn);
    Matrix4 rotation;
    D3DXMatrixRotationQuaternion(&rotation, &turn);
    Matrix4 identity;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixMultiply(&rotation, &identity, &rotation);
    // Indices start at 1, so this is the z part of the first row, which is where a row vector
    // along x ends up. In a left-handed system a quarter turn about y takes +x to -z.
    expectNear(rotation(1, 3), -1.0f, "a row vector along x turned 90 degrees about y");
    Quaternion back;
    D3DXQuaternionRotationMatrix(&back, &rotation);
    // A quaternion holds the sine of half the angle: 90 degrees gives sin 45, about 0.7071. The
    // sign is dropped because q and -q are the same rotation.
    expectNear(std::fabs(back.y), std::sin(0.25f * 3.14159265f), "QuaternionRotationMatrix");
    expectNear(std::asin(1.0f) * RADIANS_TO_DEGREES, 90.0f, "RADIANS_TO_DEGREES");
}

void useCamera() {
    using namespace vantorel;
    Camera camera;
    camera.perspective(90.0f, 1.0f, 0.1f, 100.0f);
    camera.setBehavior(Flight);
    camera.setPosition({0.0f, 1.0f, 0.0f});
    camera.lookAt(camera.getPosition(), camera.getPosition() + WORLD_X_AXIS);
    camera.setBehavior(FirstPerson);
    camera.rotate(-90.0f, 0.0f, 0.0f);
    camera.updateViewMatrix();
    expectNear(camera.getZAxis().z, 1.0f, "turned back to +z");

    camera.setAcceleration({8.0f, 8.0f, 8.0f});
    camera.setMaxVelocity({2.0f, 2.0f, 2.0f});
    camera.setCurrentVelocity({0.0f, 0.0f, 0.0f});
    camera.setRotationSpeed(camera.getRotationSpeed());
    // At 8 units per second squared, 15 frames of a sixtieth of a second add 8 * 0.25 = 2, which
    // just reaches the limit.
    for (int frame = 0; frame < 15; ++frame) {
        camera.updatePosition({0.0f, 0.0f, 1.0f}, 1.0f / 60.0f);
    }
    expectNear(camera.getCurrentVelocity().z, 2.0f, "velocity held at its limit");
    camera.move(0.0f, WORLD_Y_AXIS.y, 0.0f);
    expectNear(camera.getPosition().y, 2.0f, "moved up one unit");

    const CameraBehavior behavior = camera.getBehavior();
    const float pitch = camera.getAccumulatedPitchDegrees();
    const Matrix4& view = camera.getViewMatrix();
    const Matrix4& projection = camera.getProjectionMatrix();
    const Quaternion& orientation = camera.getOrientation();
    expectNear(static_cast<float>(behavior), static_cast<float>(FirstPerson), "behaviour");
    expectNear(pitch, 0.0f, "accumulated pitch");
    // Row 4 holds the eye position along the camera's axes, negated; with the axes level, a height
    // of 2 gives -2.
    expectNear(view(4, 2), -2.0f, "view row 4");
    expectNear(projection(1, 1), 1.0f, "projection m11");
    // Neither term can exceed 1, so a sum of 2 needs both axes to lie on the world's.
    expectNear(camera.getXAxis().x + camera.getYAxis().y, 2.0f, "axes");
    expectNear(std::fabs(orientation.w), 1.0f, "orientation");
}

void useSmoothingFilter() {
    vantorel::SmoothingFilter filter(vantorel::SmoothingFilter::DEFAULT_HISTORY_SIZE,
                                     vantorel::SmoothingFilter::DEFAULT_WEIGHT_MODIFIER);
    filter.setWeightModifier(filter.weightModifier());
    const vantorel::Vector2 first = filter.smooth({10.0f, 0.0f});
    expectNear(first.x, 4.0f, "first smoothed sample");
    filter.reset();
    // Without the reset the earlier 10 would still weigh in: (8 + 1.6) / 2 = 4.8.
    expectNear(filter.smooth({0.0f, 0.0f}).x, 0.0f, "smoothed after reset");
    expectNear(static_cast<float>(filter.historySize()), 10.0f, "history size");
}

}  // namespace

int main() {
    useMath();
    useCamera();
    useSmoothingFilter();
    return failures == 0 ? 0 : 1;
}
