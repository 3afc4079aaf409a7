// SPDX-License-Identifier: Zlib
#pragma once

// The scripted backend: a stand-in for the whole platform layer that records every call and
// returns what a test scripted. App code does not know it exists; tests link it instead of the
// native backend, script a few results, run app code, and compare the log or the state.
//
// The log, `script().calls`, holds one line per call in the order made:
//   free functions      Name(arg, arg, ...)              RegisterClassExA(D3D9WindowClass)
//   interface methods   object.Method(arg, arg, ...)     device.Clear(0, null, 0x3, 0x0, 1, 0)
// Arguments print as: integers, formats and enumerations in decimal; styles, flags, masks and
// colours in hex ("0x23"); messages by name ("WM_CLOSE"); floats with %g; strings bare; null
// pointers "null"; the window "window", the instance "instance"; an object by its name (below); a
// record by the fields that matter, or not at all when the test can read it from the Script
// (registeredClass, presentParams, ...).
//
// Objects are named "direct3d", "device", "font", "effect", "errors" (the error buffer),
// "texture(<file>)" for a file's texture and "texture(WxH)" for a blank one, "surface",
// "declaration", "vertexBuffer", "directInput1" and "directInput2" (in order of creation),
// "keyboard" and "mouse" (by the device they were created for).
//
// Results: every call succeeds unless a test queued a result for it with fail(key, result),
// where the key is the call's name as the log writes it ("CreateWindowExA",
// "device.TestCooperativeLevel", "keyboard.GetDeviceState"). A queued result is used by the
// next call of that key only. For calls that return a handle, BOOL or count, any queued
// failure means null, FALSE or 0.

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3dx.h"
#include "platform/direct3d.h"
#include "platform/directinput.h"
#include "platform/kernel.h"
#include "platform/types.h"
#include "platform/window.h"
#include "platform/xinput.h"

struct Script {
    std::vector<std::string> calls;

    // Queued results by call key, taken front first.
    std::map<std::string, std::deque<HRESULT>> results;
    void fail(const std::string& key, HRESULT result = E_FAIL, int times = 1);

    // The log lines whose text starts with prefix, in order ("device." gives the device's).
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
    // The index of the first line equal to call at or after from, or -1.
    int indexOf(const std::string& call, int from = 0) const;
    bool called(const std::string& call) const { return indexOf(call) >= 0; }

    // --- Window and messages ---
    int screenWidth = 1920;
    int screenHeight = 1080;
    // How much AdjustWindowRectEx grows a client rectangle for a framed window on each side;
    // a WS_POPUP window has no frame.
    RECT frame = {3, 26, 3, 3};
    WNDCLASSEXA registeredClass = {};
    bool classRegistered = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT windowRect = {};  // outer rectangle, screen coordinates
    RECT clientRect = {};  // client rectangle, (0, 0, width, height)
    bool topmost = false;
    bool windowExists = false;
    bool windowVisible = false;
    // Messages waiting for PeekMessageA; PostMessageA and PostQuitMessage append here.
    std::deque<MSG> messages;
    // Called when PeekMessageA finds the queue empty, before it returns FALSE: a test posts
    // the next messages or changes the input here. frame counts these calls from 1.
    std::function<void(int frame)> onQueueEmpty;
    int emptyQueueCount = 0;
    // Called by WaitMessage when the queue is empty; if the queue is still empty afterwards,
    // WaitMessage posts WM_QUIT so that a test can never block.
    std::function<void()> onWait;
    // The message boxes shown: (text, caption, type).
    struct MessageBox {
        std::string text;
        std::string caption;
        UINT type;
    };
    std::vector<MessageBox> messageBoxes;
    // Posts a message for the window.
    void post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // --- Kernel and GDI ---
    std::int64_t counterFrequency = 1000000;
    // QueryPerformanceCounter returns these front first, then keeps adding counterStep.
    std::deque<std::int64_t> counterValues;
    std::int64_t counter = 0;
    std::int64_t counterStep = 0;
    double processAgeMs = 250;   // what millisecondsSinceProcessStart returns
    bool stopSignalled = false;  // what stopSignalled returns
    DWORD_PTR processAffinityMask = 0xC;
    DWORD_PTR systemAffinityMask = 0xF;
    DWORD_PTR threadAffinityMask = 0;  // the last mask set
    DWORD version = 0x0106;            // major in the low byte, minor in the next
    int dpi = 96;

    // --- Device ---
    D3DDISPLAYMODE displayMode = {1920, 1080, 60, D3DFMT_X8R8G8B8};
    // Quality levels by (format, sample count); an absent pair is not supported.
    std::map<std::pair<D3DFORMAT, DWORD>, DWORD> multisampleQualities;
    D3DCAPS9 caps = {D3DPRASTERCAPS_ANISOTROPY, 16};
    D3DPRESENT_PARAMETERS presentParams = {};  // as passed to the last CreateDevice or Reset
    DWORD behaviorFlags = 0;                   // of the last successful CreateDevice
    // Texture surfaces lock with this row pitch in bytes; 0 means width * 4.
    INT surfacePitch = 0;
    std::vector<BYTE> lastLockedSurface;            // the bytes of the last unlocked surface
    std::vector<BYTE> vertexBufferBytes;            // the bytes of the last unlocked vertex buffer
    std::vector<D3DVERTEXELEMENT9> vertexElements;  // of the last vertex declaration

    // --- Utility services ---
    // Text of the buffer that D3DXCreateEffectFromFileA hands out: the compiler's errors when
    // the call fails, its warnings when it succeeds; empty: no buffer.
    std::string effectErrors;
    UINT passCount = 1;
    // Values the effect last received, by parameter name, as raw bytes.
    std::map<std::string, std::vector<BYTE>> effectValues;
    // Texture objects the effect last received, by parameter name (their object names).
    std::map<std::string, std::string> effectTextures;
    // The font's creation arguments and the last text drawn.
    struct FontRequest {
        INT height;
        UINT width, weight, mipLevels;
        BOOL italic;
        DWORD charSet, outputPrecision, quality, pitchAndFamily;
        std::string faceName;
    };
    FontRequest fontRequest = {};
    std::string lastText;
    RECT lastTextRect = {};

    // --- Input ---
    std::array<BYTE, 256> keys = {};  // the keyboard as it is now
    // Key labels of the layout by keyboard scan code (extended keys with 0x80 added); a key
    // without one has no label.
    std::map<BYTE, std::string> keyLabels;
    // The mouse motion each read returns, front first; an empty queue reads as no motion.
    std::deque<DIMOUSESTATE> mouseStates;
    bool keyboardAcquired = false;
    bool mouseAcquired = false;
    // The game controller in each slot; an empty slot has none. Each read's packet number
    // goes up when the state differs from the slot's previous read.
    std::array<std::optional<XINPUT_GAMEPAD>, XUSER_MAX_COUNT> gamepads;
    struct GamepadRead {
        DWORD packet = 0;
        XINPUT_GAMEPAD gamepad = {};
    };
    std::array<GamepadRead, XUSER_MAX_COUNT> gamepadReads = {};
    int directInputsCreated = 0;

    // Reference counts of the objects handed out, by name; an object released to 0 is erased.
    std::map<std::string, ULONG> references;
    // Objects alive (created and not yet released to a count of 0), by name.
    std::vector<std::string> liveObjects() const;
};

// The one script of the process, fresh at process start.
Script& script();

// Makes key down (or up) in the script's keyboard.
void pressKey(BYTE key);
void releaseKey(BYTE key);

// The instance handle the scripted process runs with, as WinMain receives it.
HINSTANCE scriptedInstance();
