// SPDX-License-Identifier: Zlib
// A plug-in of someone else's that keeps a camera: linked as a shared object with the static
// library inside, which needs the library's code to be position-independent.

#include <vantorel/camera.h>

extern "C" float pluginCameraHeight(float climb) {
    static vantorel::Camera camera;
    camera.move(0.0f, climb, 0.0f);
    return camera.getPosition().y + vantorel::WORLD_X_AXIS.x - 1.0f;
}
