// SPDX-License-Identifier: Zlib
#include "render/overlay_text.h"

#include <iomanip>
#include <sstream>

#include "app/app.h"
#include "camera/camera.h"
#include "gfx/device.h"
#include "gfx/scene_resources.h"
#include "input/mouse.h"
#include "platform/d3dx.h"
#include "platform/window.h"
#include "timing/frame_timer.h"

bool helpVisible = false;

static constexpr const char* HELP_TEXT =
    "First Person behavior\n"
    "  Press W and S to move forwards and backwards\n"
    "  Press A and D to strafe left and right\n"
    "  Press E and Q to move up and down\n"
    "  Move mouse to free look\n"
    "\n"
    "Flight behavior\n"
    "  Press W and S to move forwards and backwards\n"
    "  Press A and D to yaw left and right\n"
    "  Press E and Q to move up and down\n"
    "  Move mouse up and down to change pitch\n"
    "  Move mouse left and right to change roll\n"
    "\n"
    "Press M to enable/disable mouse smoothing\n"
    "Press T to enable/disable the floor color map texture\n"
    "Press + and - to change camera rotation speed\n"
    "Press , and . to change mouse sensitivity\n"
    "Press SPACE to toggle between first person and flight behaviors\n"
    "Press ALT and ENTER to toggle full screen\n"
    "Press ESC to exit";

static constexpr D3DCOLOR TEXT_COLOR = 0xFFFFFF00;  // opaque yellow
static constexpr LONG TEXT_MARGIN_LEFT = 4;
static constexpr LONG TEXT_MARGIN_TOP = 2;

static const char* behaviorName(CameraBehavior behavior) {
    switch (behavior) {
        case FirstPerson:
            return "First Person";
        case Flight:
            return "Flight";
    }
    return "Unknown";
}

static void writeVector(std::ostringstream& text, const Vector3& v) {
    text << " x:" << v.x << " y:" << v.y << " z:" << v.z;
}

static void writeStatistics(std::ostringstream& text) {
    const Mouse& mouse = Mouse::instance();
    text << std::fixed << std::setprecision(2);
    text << "FPS: " << framesPerSecond << '\n';
    text << "Multisample anti-aliasing: " << msaaSamples << "x\n";
    text << "Anisotropic filtering: " << maxAnisotropy << "x\n";
    text << '\n';
    text << "Camera\n";
    text << "  Position:";
    writeVector(text, camera.getPosition());
    text << '\n';
    text << "  Velocity:";
    writeVector(text, camera.getCurrentVelocity());
    text << '\n';
    text << "  Behavior: " << behaviorName(camera.getBehavior()) << '\n';
    text << "  Rotation speed: " << camera.getRotationSpeed() << '\n';
    text << '\n';
    text << "Mouse\n";
    text << "  Smoothing: " << (mouse.smoothingEnabled() ? "enabled" : "disabled") << '\n';
    text << "  Sensitivity: " << mouse.weightModifier();
}

std::string composeOverlayText() {
    std::ostringstream text;
    if (helpVisible) {
        text << HELP_TEXT << "\n\nPress H to hide help";
    } else {
        writeStatistics(text);
        text << "\n\nPress H to display help";
    }
    return text.str();
}

void drawText() {
    const std::string text = composeOverlayText();
    RECT rect;
    GetClientRect(windowHandle, &rect);
    rect.left += TEXT_MARGIN_LEFT;
    rect.top += TEXT_MARGIN_TOP;
    font->DrawTextA(nullptr, text.c_str(), -1, &rect, DT_EXPANDTABS, TEXT_COLOR);
}
