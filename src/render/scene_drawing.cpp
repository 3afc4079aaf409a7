// SPDX-License-Identifier: Zlib
#include "render/scene_drawing.h"

#include <numbers>

#include "camera/camera.h"
#include "gfx/device.h"
#include "gfx/scene_resources.h"
#include "render/floor_buffers.h"
#include "render/overlay_text.h"
#include "render/pictures.h"

// The light hangs half its radius above the floor's centre and points straight down; its
// position and radius are taken from LIGHT_RADIUS, so these stay in this order.
const float LIGHT_RADIUS = 16.0f;
const Vector3 LIGHT_DIR{0.0f, -1.0f, 0.0f};
const Vector3 LIGHT_POS{0.0f, LIGHT_RADIUS * 0.5f, 0.0f};

constexpr Color4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color4 OPAQUE_BLACK{0.0f, 0.0f, 0.0f, 1.0f};

// Copies the direction, position and colours defined above, so it has to stay below them.
const SpotLight light{
    .dir = LIGHT_DIR,
    .pos = LIGHT_POS,
    .ambient = WHITE,
    .diffuse = WHITE,
    .specular = WHITE,
    .spotInnerCone = static_cast<float>(std::numbers::pi / 6.0),        // 30 degrees
    .spotOuterCone = static_cast<float>(5.0 * std::numbers::pi / 9.0),  // 100 degrees
    .radius = LIGHT_RADIUS,
};

const Material material{
    .ambient = {0.2f, 0.2f, 0.2f, 1.0f},
    .diffuse = {0.8f, 0.8f, 0.8f, 1.0f},
    .emissive = OPAQUE_BLACK,
    .specular = OPAQUE_BLACK,
    .shininess = 0.0f,
};

const Color4 globalAmbient = OPAQUE_BLACK;

bool colorMapDisabled = false;

constexpr LPCSTR FLOOR_TECHNIQUE = "NormalMappingSpotLighting";
// Two triangles of three vertices use up the six of FLOOR_VERTEX_COUNT.
constexpr UINT FLOOR_TRIANGLES = 2;

static Matrix4 identityMatrix() {
    Matrix4 identity;
    D3DXMatrixIdentity(&identity);
    return identity;
}

// SetValue copies raw bytes, so the effect's parameter must have the same layout as the value. The
// names passed as handles work because D3DX accepts a parameter's name where it takes a handle.
static void setVector(D3DXHANDLE parameter, const Vector3& value) {
    effect->SetValue(parameter, &value, sizeof value);
}

static void setColor(D3DXHANDLE parameter, const Color4& value) {
    effect->SetValue(parameter, &value, sizeof value);
}

// The floor's world transform is the identity, and so is its inverse transpose.
static void setMatrices() {
    static const Matrix4 world = identityMatrix();
    Matrix4 worldViewProjection;
    // D3DX multiplies row vectors, hence view before projection. The world matrix is left out only
    // because it is the identity: a floor that moves would need it as the first factor, and its
    // own inverse transpose below.
    D3DXMatrixMultiply(&worldViewProjection, &camera.getViewMatrix(),
                       &camera.getProjectionMatrix());
    effect->SetMatrix("worldMatrix", &world);
    effect->SetMatrix("worldInverseTransposeMatrix", &world);
    effect->SetMatrix("worldViewProjectionMatrix", &worldViewProjection);
}

static void setLight() {
    setVector("light.dir", light.dir);
    setVector("light.pos", light.pos);
    setColor("light.ambient", light.ambient);
    setColor("light.diffuse", light.diffuse);
    setColor("light.specular", light.specular);
    effect->SetFloat("light.spotInnerCone", light.spotInnerCone);
    effect->SetFloat("light.spotOuterCone", light.spotOuterCone);
    effect->SetFloat("light.radius", light.radius);
}

static void setMaterial() {
    setColor("material.ambient", material.ambient);
    setColor("material.diffuse", material.diffuse);
    setColor("material.emissive", material.emissive);
    setColor("material.specular", material.specular);
    effect->SetFloat("material.shininess", material.shininess);
}

// Set outside any pass, so they take effect at the next BeginPass.
void updateEffect() {
    setMatrices();
    // Must come from the same camera state as the matrices above, or view-dependent lighting would
    // not match the picture.
    setVector("cameraPos", camera.getPosition());
    setColor("globalAmbient", globalAmbient);
    setLight();
    setMaterial();
    // Only the texture is exchanged, so the technique and its passes stay the same in both
    // settings.
    effect->SetTexture("colorMapTexture", colorMapDisabled ? nullTexture : colorMap);
    effect->SetTexture("normalMapTexture", normalMap);
}

void drawFloor() {
    // Selecting the technique comes before Begin, which runs the current one. On failure only the
    // floor is missing, and renderFrame goes on to the overlay.
    if (FAILED(effect->SetTechnique(effect->GetTechniqueByName(FLOOR_TECHNIQUE)))) {
        return;
    }
    device->SetVertexDeclaration(floorVertexDeclaration);
    // The stride, 48 bytes, has to agree with the declaration set just before.
    device->SetStreamSource(0, floorVertexBuffer, 0, sizeof(FloorVertex));
    UINT passCount = 0;
    // Begin reports the number of passes. With flags 0 it also saves the device state the effect
    // changes, and End restores it, so each successful Begin needs its End.
    if (FAILED(effect->Begin(&passCount, 0))) {
        return;
    }
    for (UINT pass = 0; pass < passCount; ++pass) {
        // EndPass may only follow a BeginPass that succeeded; a failed pass is skipped and the
        // next one still tried.
        if (SUCCEEDED(effect->BeginPass(pass))) {
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, FLOOR_TRIANGLES);
            effect->EndPass();
        }
    }
    effect->End();
}

// A lost device is noticed by the main loop's cooperative-level test, not here.
void renderFrame() {
    // Depth 1.0 is the far end of the range, so whatever is drawn first passes the depth test.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    if (FAILED(device->BeginScene())) {
        // Without a scene there is no EndScene or Present, and savePictures does not count the
        // frame.
        return;
    }
    drawFloor();
    // Drawn after the floor so that the text lies on top.
    drawText();
    device->EndScene();
    // The scene is complete here, overlay included. After Present the back buffer's content may be
    // undefined, so the picture has to be taken first.
    savePictures();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}
