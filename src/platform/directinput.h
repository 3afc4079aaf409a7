// SPDX-License-Identifier: Zlib
#pragma once

// The input devices: the system keyboard as a 256-byte snapshot indexed by scan code (bit 7
// set: key down) and the system mouse as relative motion since the previous read. A device
// is read once per frame; it must be acquired first, and foreground devices lose their
// acquisition when the window loses the focus.

#include "platform/types.h"

// Declares the interfaces, result codes and constants through which a program polls the keyboard
// and mouse. DirectInput8Create hands out the root object, whose CreateDevice turns a device GUID
// into a device. That device is told its data layout and cooperative level, then acquired, then
// read with GetDeviceState into a caller's buffer. A read that fails with a lost or missing
// acquisition calls for Acquire again before the next one. The DIK_ values at the end are indexes
// into the keyboard's buffer.
inline constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

inline constexpr HRESULT DI_OK = S_OK;
// This and the next two wrap Win32 error codes (5, 12 and 30) in the 0x8007 form, so the top bit
// is set and they count as failures. This one has the same value as the general access-denied
// result, so a comparison cannot tell the two apart.
inline constexpr HRESULT DIERR_OTHERAPPHASPRIO = makeResult(0x80070005u);
inline constexpr HRESULT DIERR_NOTACQUIRED = makeResult(0x8007000Cu);
inline constexpr HRESULT DIERR_INPUTLOST = makeResult(0x8007001Eu);

inline constexpr GUID IID_IDirectInput8A = {
    0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
inline constexpr GUID GUID_SysMouse = {
    0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// Differs from the mouse's GUID only in the last digit of the first field (0x61 against 0x60), so
// a comparison must include that field.
inline constexpr GUID GUID_SysKeyboard = {
    0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Cooperative levels.
inline constexpr DWORD DISCL_EXCLUSIVE = 0x1;
// A cooperative level joins one of the first pair with one of the second: non-exclusive and
// foreground is 0x2 | 0x4 = 0x6.
inline constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
inline constexpr DWORD DISCL_FOREGROUND = 0x4;
inline constexpr DWORD DISCL_BACKGROUND = 0x8;

// Axes report motion since the previous read rather than a position.
inline constexpr DWORD DIDF_RELAXIS = 0x1;

// The layout a device delivers its state in.
struct DIDATAFORMAT {
    DWORD dwFlags;
    // In bytes; the size given to GetDeviceState should agree with it.
    DWORD dwDataSize;
};

// 256 bytes, one per scan code.
inline constexpr DIDATAFORMAT c_dfDIKeyboard = {0, 256};

struct DIMOUSESTATE {
    LONG lX;  // positive to the right
    LONG lY;  // positive toward the user
    // Signed: two notches toward the user give -240.
    LONG lZ;  // wheel, 120 per notch away from the user
    // Bit 7 of a byte is set while that button is down, as for the keyboard's bytes.
    BYTE rgbButtons[4];
};
// Three 4-byte LONGs and four button bytes make 12 + 4 = 16 without padding. With an 8-byte LONG
// it would be 24 + 4, padded to 32, and the build stops here.
static_assert(sizeof(DIMOUSESTATE) == 16);

inline constexpr DIDATAFORMAT c_dfDIMouse = {DIDF_RELAXIS, sizeof(DIMOUSESTATE)};

class IDirectInputDevice8A : public IUnknown {
  public:
    // The layout must be set before the first Acquire, and the cooperative level chosen while the
    // device is not acquired.
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // Fails while a foreground device's window lacks the focus.
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // DIERR_INPUTLOST after the acquisition was lost, DIERR_NOTACQUIRED before Acquire.
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;

  protected:
    // Protected and not virtual: deleting through the interface pointer does not compile, so a
    // holder gives the device up through its reference count.
    ~IDirectInputDevice8A() = default;
};

class IDirectInput8A : public IUnknown {
  public:
    // outer is for COM aggregation; null means none.
    virtual HRESULT CreateDevice(REFGUID device, IDirectInputDevice8A** inputDevice,
                                 IUnknown* outer) = 0;

  protected:
    ~IDirectInput8A() = default;
};

// out is untyped because interfaceId decides which interface is written there; for
// IID_IDirectInput8A, pass the address of an IDirectInput8A pointer.
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID interfaceId, void** out,
                           IUnknown* outer);

// Keyboard scan codes.
inline constexpr BYTE DIK_ESCAPE = 0x01;
inline constexpr BYTE DIK_1 = 0x02;
inline constexpr BYTE DIK_2 = 0x03;
inline constexpr BYTE DIK_3 = 0x04;
inline constexpr BYTE DIK_4 = 0x05;
inline constexpr BYTE DIK_5 = 0x06;
inline constexpr BYTE DIK_6 = 0x07;
inline constexpr BYTE DIK_7 = 0x08;
inline constexpr BYTE DIK_8 = 0x09;
inline constexpr BYTE DIK_9 = 0x0A;
// Zero follows nine, as on the key row, so DIK_1 + digit - 1 works only for 1 to 9: 7 gives 0x08.
inline constexpr BYTE DIK_0 = 0x0B;
inline constexpr BYTE DIK_MINUS = 0x0C;
inline constexpr BYTE DIK_EQUALS = 0x0D;
inline constexpr BYTE DIK_BACK = 0x0E;
inline constexpr BYTE DIK_TAB = 0x0F;
// Letters are numbered by key position, not alphabet, and named after the US layout: on a German
// keyboard 0x15 is the key labelled Z.
inline constexpr BYTE DIK_Q = 0x10;
inline constexpr BYTE DIK_W = 0x11;
inline constexpr BYTE DIK_E = 0x12;
inline constexpr BYTE DIK_R = 0x13;
inline constexpr BYTE DIK_T = 0x14;
inline constexpr BYTE DIK_Y = 0x15;
inline constexpr BYTE DIK_U = 0x16;
inline constexpr BYTE DIK_I = 0x17;
inline constexpr BYTE DIK_O = 0x18;
inline constexpr BYTE DIK_P = 0x19;
inline constexpr BYTE DIK_LBRACKET = 0x1A;
inline constexpr BYTE DIK_RBRACKET = 0x1B;
inline constexpr BYTE DIK_RETURN = 0x1C;
inline constexpr BYTE DIK_LCONTROL = 0x1D;
inline constexpr BYTE DIK_A = 0x1E;
inline constexpr BYTE DIK_S = 0x1F;
inline constexpr BYTE DIK_D = 0x20;
inline constexpr BYTE DIK_F = 0x21;
inline constexpr BYTE DIK_G = 0x22;
inline constexpr BYTE DIK_H = 0x23;
inline constexpr BYTE DIK_J = 0x24;
inline constexpr BYTE DIK_K = 0x25;
inline constexpr BYTE DIK_L = 0x26;
inline constexpr BYTE DIK_SEMICOLON = 0x27;
inline constexpr BYTE DIK_APOSTROPHE = 0x28;
inline constexpr BYTE DIK_GRAVE = 0x29;
inline constexpr BYTE DIK_LSHIFT = 0x2A;
inline constexpr BYTE DIK_BACKSLASH = 0x2B;
inline constexpr BYTE DIK_Z = 0x2C;
inline constexpr BYTE DIK_X = 0x2D;
inline constexpr BYTE DIK_C = 0x2E;
inline constexpr BYTE DIK_V = 0x2F;
inline constexpr BYTE DIK_B = 0x30;
inline constexpr BYTE DIK_N = 0x31;
inline constexpr BYTE DIK_M = 0x32;
inline constexpr BYTE DIK_COMMA = 0x33;
inline constexpr BYTE DIK_PERIOD = 0x34;
inline constexpr BYTE DIK_SLASH = 0x35;
inline constexpr BYTE DIK_RSHIFT = 0x36;
inline constexpr BYTE DIK_MULTIPLY = 0x37;
inline constexpr BYTE DIK_LMENU = 0x38;
inline constexpr BYTE DIK_SPACE = 0x39;
inline constexpr BYTE DIK_CAPITAL = 0x3A;
inline constexpr BYTE DIK_F1 = 0x3B;
inline constexpr BYTE DIK_F2 = 0x3C;
inline constexpr BYTE DIK_F3 = 0x3D;
inline constexpr BYTE DIK_F4 = 0x3E;
inline constexpr BYTE DIK_F5 = 0x3F;
inline constexpr BYTE DIK_F6 = 0x40;
inline constexpr BYTE DIK_F7 = 0x41;
inline constexpr BYTE DIK_F8 = 0x42;
inline constexpr BYTE DIK_F9 = 0x43;
inline constexpr BYTE DIK_F10 = 0x44;
inline constexpr BYTE DIK_NUMLOCK = 0x45;
inline constexpr BYTE DIK_SCROLL = 0x46;
// The keypad runs row by row from the top, with minus and plus closing the first two rows, so its
// digits cannot be computed by adding to DIK_NUMPAD0.
inline constexpr BYTE DIK_NUMPAD7 = 0x47;
inline constexpr BYTE DIK_NUMPAD8 = 0x48;
inline constexpr BYTE DIK_NUMPAD9 = 0x49;
inline constexpr BYTE DIK_SUBTRACT = 0x4A;
inline constexpr BYTE DIK_NUMPAD4 = 0x4B;
inline constexpr BYTE DIK_NUMPAD5 = 0x4C;
inline constexpr BYTE DIK_NUMPAD6 = 0x4D;
inline constexpr BYTE DIK_ADD = 0x4E;
inline constexpr BYTE DIK_NUMPAD1 = 0x4F;
inline constexpr BYTE DIK_NUMPAD2 = 0x50;
inline constexpr BYTE DIK_NUMPAD3 = 0x51;
inline constexpr BYTE DIK_NUMPAD0 = 0x52;
inline constexpr BYTE DIK_DECIMAL = 0x53;
inline constexpr BYTE DIK_OEM_102 = 0x56;
// Not adjacent to F10 (0x44): DIK_F1 + n - 1 holds only up to n = 10.
inline constexpr BYTE DIK_F11 = 0x57;
inline constexpr BYTE DIK_F12 = 0x58;
// From here on come the extended keys, the set-1 code with 0x80 added: Enter's 0x1C becomes 0x9C.
// They still fit the 256-byte snapshot.
inline constexpr BYTE DIK_NUMPADENTER = 0x9C;
inline constexpr BYTE DIK_RCONTROL = 0x9D;
inline constexpr BYTE DIK_DIVIDE = 0xB5;
inline constexpr BYTE DIK_SYSRQ = 0xB7;
inline constexpr BYTE DIK_RMENU = 0xB8;
inline constexpr BYTE DIK_PAUSE = 0xC5;
// The navigation keys share base codes with the keypad: Home is 0x47 + 0x80, where 0x47 is keypad
// 7. The gaps at 0xCA, 0xCC and 0xCE match keypad minus, 5 and plus.
inline constexpr BYTE DIK_HOME = 0xC7;
inline constexpr BYTE DIK_UP = 0xC8;
inline constexpr BYTE DIK_PRIOR = 0xC9;
inline constexpr BYTE DIK_LEFT = 0xCB;
inline constexpr BYTE DIK_RIGHT = 0xCD;
inline constexpr BYTE DIK_END = 0xCF;
inline constexpr BYTE DIK_DOWN = 0xD0;
inline constexpr BYTE DIK_NEXT = 0xD1;
inline constexpr BYTE DIK_INSERT = 0xD2;
inline constexpr BYTE DIK_DELETE = 0xD3;
inline constexpr BYTE DIK_LWIN = 0xDB;
inline constexpr BYTE DIK_RWIN = 0xDC;
inline constexpr BYTE DIK_APPS = 0xDD;
