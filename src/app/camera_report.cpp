// SPDX-License-Identifier: Zlib
#include "app/camera_report.h"

#include <cstdio>

#include "camera/camera.h"

// Formats the shared camera's position, orientation and behaviour as three newline-ended lines,
// writing each float after a space with nine significant digits, enough for a finite float to read
// back as the same value.
static std::string numbers(std::initializer_list<float> values) {
    std::string text;
    for (float value : values) {
        char digits[32];
        std::snprintf(digits, sizeof digits, " %.9g", static_cast<double>(value));
        text += digits;
    }
    return text;
}

std::string cameraReport() {
    const Vector3& eye = camera.getPosition();
    const Quaternion& orientation = camera.getOrientation();
    return "camera position" + numbers({eye.x, eye.y, eye.z}) + "\ncamera orientation" +
           numbers({orientation.x, orientation.y, orientation.z, orientation.w}) +
           "\ncamera behaviour " + (camera.getBehavior() == Flight ? "Flight" : "First Person") +
           "\n";
}
