// SPDX-License-Identifier: Zlib
#pragma once

// The camera as a replay leaves it, in words a person and a test can compare.

#include <string>

// Three lines: "camera position X Y Z", "camera orientation X Y Z W" (the quaternion) and
// "camera behaviour First Person" or "Flight". Floats carry all their digits, so two reports
// are equal exactly when the camera states are equal bit for bit.
std::string cameraReport();
