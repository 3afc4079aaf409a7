// SPDX-License-Identifier: Zlib
#pragma once

// The spot light and the floor's material that the lighting effect receives every frame, and
// the drawing of one frame: clear, floor, text overlay, present.

#include "math/math.h"

struct SpotLight {
    Vector3 dir;
    Vector3 pos;
    Color4 ambient;
    Color4 diffuse;
    Color4 specular;
    float spotInnerCone;  // radians
    float spotOuterCone;  // radians
    float radius;
};

struct Material {
    Color4 ambient;
    Color4 diffuse;
    Color4 emissive;
    Color4 specular;
    float shininess;
};

extern const float LIGHT_RADIUS;
extern const Vector3 LIGHT_DIR;
extern const Vector3 LIGHT_POS;
extern const SpotLight light;
extern const Material material;
extern const Color4 globalAmbient;

// When true the floor is shaded with the white null texture in place of the wood colour map.
extern bool colorMapDisabled;

// Hands the camera's matrices and position, the light, the material and the textures to the
// effect. Call after the camera has moved for this frame.
void updateEffect();
// The floor's two triangles through the effect's technique; nothing when it cannot start.
void drawFloor();
void renderFrame();
