// SPDX-License-Identifier: Zlib
#include "platform/common/key_table.h"

#include "platform/directinput.h"

// The whole keyboard: codes the declarations name, and the rest by their values.
static constexpr KeyName KEYS[] = {
    {0x29, "Escape", DIK_ESCAPE},
    {0x1E, "Digit1", DIK_1},
    {0x1F, "Digit2", DIK_2},
    {0x20, "Digit3", DIK_3},
    {0x21, "Digit4", DIK_4},
    {0x22, "Digit5", DIK_5},
    {0x23, "Digit6", DIK_6},
    {0x24, "Digit7", DIK_7},
    {0x25, "Digit8", DIK_8},
    {0x26, "Digit9", DIK_9},
    {0x27, "Digit0", DIK_0},
    {0x2D, "Minus", DIK_MINUS},
    {0x2E, "Equal", DIK_EQUALS},
    {0x2A, "Backspace", DIK_BACK},
    {0x2B, "Tab", DIK_TAB},
    {0x14, "KeyQ", DIK_Q},
    {0x1A, "KeyW", DIK_W},
    {0x08, "KeyE", DIK_E},
    {0x15, "KeyR", DIK_R},
    {0x17, "KeyT", DIK_T},
    {0x1C, "KeyY", DIK_Y},
    {0x18, "KeyU", DIK_U},
    {0x0C, "KeyI", DIK_I},
    {0x12, "KeyO", DIK_O},
    {0x13, "KeyP", DIK_P},
    {0x2F, "BracketLeft", DIK_LBRACKET},
    {0x30, "BracketRight", DIK_RBRACKET},
    {0x28, "Enter", DIK_RETURN},
    {0xE0, "ControlLeft", DIK_LCONTROL},
    {0x04, "KeyA", DIK_A},
    {0x16, "KeyS", DIK_S},
    {0x07, "KeyD", DIK_D},
    {0x09, "KeyF", DIK_F},
    {0x0A, "KeyG", DIK_G},
    {0x0B, "KeyH", DIK_H},
    {0x0D, "KeyJ", DIK_J},
    {0x0E, "KeyK", DIK_K},
    {0x0F, "KeyL", DIK_L},
    {0x33, "Semicolon", DIK_SEMICOLON},
    {0x34, "Quote", DIK_APOSTROPHE},
    {0x35, "Backquote", DIK_GRAVE},
    {0xE1, "ShiftLeft", DIK_LSHIFT},
    {0x31, "Backslash", DIK_BACKSLASH},
    {0x32, nullptr, DIK_BACKSLASH},  // the ISO key in the same place
    {0x1D, "KeyZ", DIK_Z},
    {0x1B, "KeyX", DIK_X},
    {0x06, "KeyC", DIK_C},
    {0x19, "KeyV", DIK_V},
    {0x05, "KeyB", DIK_B},
    {0x11, "KeyN", DIK_N},
    {0x10, "KeyM", DIK_M},
    {0x36, "Comma", DIK_COMMA},
    {0x37, "Period", DIK_PERIOD},
    {0x38, "Slash", DIK_SLASH},
    {0xE5, "ShiftRight", DIK_RSHIFT},
    {0x55, "NumpadMultiply", DIK_MULTIPLY},
    {0xE2, "AltLeft", DIK_LMENU},
    {0x2C, "Space", DIK_SPACE},
    {0x39, "CapsLock", DIK_CAPITAL},
    {0x3A, "F1", DIK_F1},
    {0x3B, "F2", DIK_F2},
    {0x3C, "F3", DIK_F3},
    {0x3D, "F4", DIK_F4},
    {0x3E, "F5", DIK_F5},
    {0x3F, "F6", DIK_F6},
    {0x40, "F7", DIK_F7},
    {0x41, "F8", DIK_F8},
    {0x42, "F9", DIK_F9},
    {0x43, "F10", DIK_F10},
    {0x53, "NumLock", DIK_NUMLOCK},
    {0x47, "ScrollLock", DIK_SCROLL},
    {0x5F, "Numpad7", DIK_NUMPAD7},
    {0x60, "Numpad8", DIK_NUMPAD8},
    {0x61, "Numpad9", DIK_NUMPAD9},
    {0x56, "NumpadSubtract", DIK_SUBTRACT},
    {0x5C, "Numpad4", DIK_NUMPAD4},
    {0x5D, "Numpad5", DIK_NUMPAD5},
    {0x5E, "Numpad6", DIK_NUMPAD6},
    {0x57, "NumpadAdd", DIK_ADD},
    {0x59, "Numpad1", DIK_NUMPAD1},
    {0x5A, "Numpad2", DIK_NUMPAD2},
    {0x5B, "Numpad3", DIK_NUMPAD3},
    {0x62, "Numpad0", DIK_NUMPAD0},
    {0x63, "NumpadDecimal", DIK_DECIMAL},
    {0x64, "IntlBackslash", DIK_OEM_102},
    {0x44, "F11", DIK_F11},
    {0x45, "F12", DIK_F12},
    {0x68, "F13", 0x64},
    {0x69, "F14", 0x65},
    {0x6A, "F15", 0x66},
    {0x88, "KanaMode", 0x70},    // kana
    {0x87, "IntlRo", 0x73},      // ro
    {0x8A, "Convert", 0x79},     // convert
    {0x8B, "NonConvert", 0x7B},  // no convert
    {0x89, "IntlYen", 0x7D},     // yen
    {0x67, "NumpadEqual", 0x8D},
    {0x103, "MediaTrackPrevious", 0x90},
    {0x102, "MediaTrackNext", 0x99},
    {0x58, "NumpadEnter", DIK_NUMPADENTER},
    {0xE4, "ControlRight", DIK_RCONTROL},
    {0x106, "AudioVolumeMute", 0xA0},
    {0x7F, nullptr, 0xA0},
    {0x10A, "LaunchApp2", 0xA1},
    {0x105, "MediaPlayPause", 0xA2},
    {0x104, "MediaStop", 0xA4},
    {0x81, "AudioVolumeDown", 0xAE},
    {0x80, "AudioVolumeUp", 0xB0},
    {0x10D, "BrowserHome", 0xB2},
    {0x85, "NumpadComma", 0xB3},
    {0x54, "NumpadDivide", DIK_DIVIDE},
    {0x46, "PrintScreen", DIK_SYSRQ},
    {0xE6, "AltRight", DIK_RMENU},
    {0x48, "Pause", DIK_PAUSE},
    {0x4A, "Home", DIK_HOME},
    {0x52, "ArrowUp", DIK_UP},
    {0x4B, "PageUp", DIK_PRIOR},
    {0x50, "ArrowLeft", DIK_LEFT},
    {0x4F, "ArrowRight", DIK_RIGHT},
    {0x4D, "End", DIK_END},
    {0x51, "ArrowDown", DIK_DOWN},
    {0x4E, "PageDown", DIK_NEXT},
    {0x49, "Insert", DIK_INSERT},
    {0x4C, "Delete", DIK_DELETE},
    {0xE3, "MetaLeft", DIK_LWIN},
    {0xE7, "MetaRight", DIK_RWIN},
    {0x65, "ContextMenu", DIK_APPS},
    {0x66, "Power", 0xDE},
    {0x11A, "Sleep", 0xDF},
    {0x10C, "BrowserSearch", 0xE5},
    {0x112, "BrowserFavorites", 0xE6},
    {0x111, "BrowserRefresh", 0xE7},
    {0x110, "BrowserStop", 0xE8},
    {0x10F, "BrowserForward", 0xE9},
    {0x10E, "BrowserBack", 0xEA},
    {0x10B, "LaunchApp1", 0xEB},
    {0x109, "LaunchMail", 0xEC},
    {0x107, "MediaSelect", 0xED},
};

// The span looks straight into the constant table, so it stays valid for the program's whole run
// and nobody frees it. Rows stand in ascending scan code order, not in usage order, so a lookup by
// usage has to search or build its own index. Usages go beyond a byte, as 0x103 does, so such an
// index cannot have just 256 places. Scan codes can repeat: usages 0x31 and 0x32 both give
// DIK_BACKSLASH, and 0x106 and 0x7F both give 0xA0.
std::span<const KeyName> keyTable() {
    return KEYS;
}

// Searches the rows from the top and returns the first exact match. The comparison minds upper and
// lower case: "KeyA" gives DIK_A, while "keya" gives 0. Keys that share a label stay apart through
// their names, so "Enter" gives DIK_RETURN and "NumpadEnter" gives DIK_NUMPADENTER.
BYTE scanCodeOfBrowserCode(std::string_view code) {
    for (const KeyName& key : KEYS) {
        // The null test must come first, because comparing a string_view with a null pointer would
        // read through that pointer. The rows for usages 0x32 and 0x7F have no name.
        if (key.browserCode != nullptr && code == key.browserCode) {
            return key.scanCode;
        }
    }
    // No row has scan code 0, so the caller can tell this result from a real key.
    return 0;
}

// The reverse of scanCodeOfBrowserCode, for a byte as the DirectInput keyboard numbers its keys.
// The name returned is a string literal, so the caller may keep the pointer and must not free it.
const char* browserCodeOfScanCode(BYTE scanCode) {
    for (const KeyName& key : KEYS) {
        // A nameless row is passed over rather than returned as null, so the answer does not
        // depend on the order of rows sharing a scan code. For 0xA0 the search ends at
        // "AudioVolumeMute", and would still find it if the nameless row for 0x7F came first.
        if (key.scanCode == scanCode && key.browserCode != nullptr) {
            return key.browserCode;
        }
    }
    // Reached for 0 and for the gaps between the table's codes, such as 0x67, so callers have to
    // test for null.
    return nullptr;
}
