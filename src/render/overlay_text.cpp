// SPDX-License-Identifier: Zlib
#include "render/overlay_text.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "app/app.h"
#include "camera/camera.h"
#include "gfx/device.h"
#include "gfx/scene_resources.h"
#include "input/gamepad.h"
#include "input/mouse.h"
#include "platform/d3dx.h"
#include "platform/directinput.h"
#include "platform/window.h"
#include "timing/frame_timer.h"

// Composes the overlay as one string and draws it with the shared font. helpVisible chooses the
// branch: the key help, with a controller section when one is connected, or the statistics read
// from the camera, the mouse and the device's globals. Both branches end by naming the key that
// switches to the other. Key names are looked up again at each composition, so nothing is cached
// between frames. drawText needs the window and the font to exist already.
bool helpVisible = false;

// The keys the help names, by the label each has on the user's layout: commands act by the
// key's position, so on another layout the key that acts carries another label.
struct HelpKeys {
    std::string forward, backward, left, right, up, down;
    std::string smoothing, colorMap, faster, slower, lessSensitive, moreSensitive, help;
};

// Labels the overlay font can draw; others (and keys without one) keep their US names.
static bool drawableLabel(const char* label, int length) {
    // GetKeyNameText returns 0 when it finds no name. Without this test all_of would accept the
    // empty range and the help would show a blank key.
    if (length <= 0) {
        return false;
    }
    // Space itself is refused, so a name of several words falls back too. A byte of 0x80 or more
    // fails one of the two comparisons whether char is signed or not.
    return std::all_of(label, label + length, [](char c) { return c > ' ' && c < 0x7F; });
}

static std::string keyLabel(BYTE scanCode, const char* usLabel) {
    char label[32] = {};
    // GetKeyNameText expects the scan code from bit 16 up: DIK_W, 0x11, becomes 0x00110000. The
    // mask drops the high bit, which marks extended keys in DirectInput codes; the keys asked for
    // here lie below 0x80.
    const LONG lParam = static_cast<LONG>(scanCode & 0x7F) << 16;
    const int length = GetKeyNameTextA(lParam, label, sizeof(label));
    // The label is built from the returned length, which does not count the terminating null.
    return drawableLabel(label, length) ? std::string(label, static_cast<std::size_t>(length))
                                        : usLabel;
}

// The = key carries + as well on US and many other layouts, and shares its command with the
// keypad's +: the help names it by +.
static std::string fasterKeyLabel() {
    // A label of = and a failed lookup both end as +, while any other drawable label is kept.
    const std::string label = keyLabel(DIK_EQUALS, "+");
    return label == "=" ? "+" : label;
}

// Designated initializers must follow the order in which HelpKeys declares its members, so a new
// key goes in the same place in both.
static HelpKeys helpKeys() {
    return {
        .forward = keyLabel(DIK_W, "W"),
        .backward = keyLabel(DIK_S, "S"),
        .left = keyLabel(DIK_A, "A"),
        .right = keyLabel(DIK_D, "D"),
        .up = keyLabel(DIK_E, "E"),
        .down = keyLabel(DIK_Q, "Q"),
        .smoothing = keyLabel(DIK_M, "M"),
        .colorMap = keyLabel(DIK_T, "T"),
        .faster = fasterKeyLabel(),
        .slower = keyLabel(DIK_MINUS, "-"),
        .lessSensitive = keyLabel(DIK_COMMA, ","),
        .moreSensitive = keyLabel(DIK_PERIOD, "."),
        .help = keyLabel(DIK_H, "H"),
    };
}

// The text ends without a newline, because whatever follows starts with its own blank line.
static void writeHelp(std::ostringstream& text, const HelpKeys& keys) {
    // The moving and rising lines are built once, as both behaviors list them with the same keys.
    const std::string moving =
        "  Press " + keys.forward + " and " + keys.backward + " to move forwards and backwards\n";
    const std::string rising =
        "  Press " + keys.up + " and " + keys.down + " to move up and down\n";
    text << "First Person behavior\n"
         << moving << "  Press " << keys.left << " and " << keys.right
         << " to strafe left and right\n"
         << rising << "  Move mouse to free look\n"
         << "\n"
         << "Flight behavior\n"
         << moving << "  Press " << keys.left << " and " << keys.right << " to yaw left and right\n"
         << rising << "  Move mouse up and down to change pitch\n"
         << "  Move mouse left and right to change roll\n"
         << "\n"
         << "Press " << keys.smoothing << " to enable/disable mouse smoothing\n"
         << "Press " << keys.colorMap << " to enable/disable the floor color map texture\n"
         << "Press " << keys.faster << " and " << keys.slower
         << " to change camera rotation speed\n"
         << "Press " << keys.lessSensitive << " and " << keys.moreSensitive
         << " to change mouse sensitivity\n"
         << "Press SPACE to toggle between first person and flight behaviors\n"
         << "Press ALT and ENTER to toggle full screen\n"
         << "Press ESC to exit";
}

// Only while a controller is connected, after the keys' help, which stays as it is.
static void writeGamepadHelp(std::ostringstream& text) {
    // Starts with two newlines to close the key help's last line and leave a blank one, and ends
    // open in the same way.
    text << "\n\nGame controller\n"
         << "  Move left stick to move forwards, backwards and sideways\n"
         << "  Move right stick to look around\n"
         << "  Press left and right shoulder buttons to move down and up\n"
         << "  Press A to toggle between first person and flight behaviors\n"
         << "  Press B to enable/disable the floor color map texture\n"
         << "  Press X to enable/disable mouse smoothing\n"
         << "  Press Y to display or hide help";
}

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
    // Reached by a value that matches neither case, so the statistics still get a printable name.
    return "Unknown";
}

static void writeVector(std::ostringstream& text, const Vector3& v) {
    text << " x:" << v.x << " y:" << v.y << " z:" << v.z;
}

static void writeStatistics(std::ostringstream& text) {
    const Mouse& mouse = Mouse::instance();
    // Both settings stay on the stream, so they also format the floating-point values written
    // later, those in writeVector included: 0.5 reads 0.50.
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
        const HelpKeys keys = helpKeys();
        writeHelp(text, keys);
        // Asked at each composition, so the section comes and goes as a controller is plugged in
        // or pulled out.
        if (Gamepad::instance().connected()) {
            writeGamepadHelp(text);
        }
        text << "\n\nPress " << keys.help << " to hide help";
    } else {
        writeStatistics(text);
        // Looks up this single label instead of building the whole HelpKeys set, which the
        // statistics do not need.
        text << "\n\nPress " << keyLabel(DIK_H, "H") << " to display help";
    }
    return text.str();
}

void drawText() {
    const std::string text = composeOverlayText();
    RECT rect;
    // A client rectangle starts at 0, 0, so the margins put the text at 4, 2 while the right and
    // bottom edges stay at the window's.
    GetClientRect(windowHandle, &rect);
    rect.left += TEXT_MARGIN_LEFT;
    rect.top += TEXT_MARGIN_TOP;
    // A count of -1 makes the font read up to the terminating null. Newlines break lines, but
    // without DT_WORDBREAK a line wider than the rectangle is clipped, not wrapped.
    font->DrawTextA(nullptr, text.c_str(), -1, &rect, DT_EXPANDTABS, TEXT_COLOR);
}
