// SPDX-License-Identifier: Zlib
// The keyboard and mouse through DirectInput on a real X display, driven with xdotool.

#include <string>
#include <vector>

#include "native_window.h"
#include "platform/directinput.h"
#include "platform/native/scan_codes.h"

// Holds one acquired DirectInput keyboard and one acquired exclusive mouse for the length of a
// test, and checks what their reads report as input and focus change. Input is made with xdotool
// or pushed straight into SDL's queue, pumped by pumpUntil or drainMessages, and then read with
// GetDeviceState. A read uses up the mouse's motion and the presses kept since the last one, so
// the number and order of reads matter in each test. The focus tests also follow SDL's relative
// mouse mode, which is on while the exclusive mouse is acquired.
class NativeInputTest : public ShownWindowTest {
  protected:
    void SetUp() override {
        ShownWindowTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // asked for here before going on without a working window.
        ASSERT_FALSE(HasFatalFailure());
        void* made = nullptr;
        ASSERT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION,
                                     IID_IDirectInput8A, &made, nullptr),
                  DI_OK);
        directInput = static_cast<IDirectInput8A*>(made);
        keyboard = openDevice(GUID_SysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE);
        mouse = openDevice(GUID_SysMouse, c_dfDIMouse, DISCL_EXCLUSIVE);
    }

    void TearDown() override {
        // GoogleTest runs TearDown even after SetUp failed partway, so each pointer may still be
        // null. The devices go before the interface that created them.
        for (IDirectInputDevice8A* device : {mouse, keyboard}) {
            if (device != nullptr) {
                device->Unacquire();
                device->Release();
            }
        }
        if (directInput != nullptr) {
            directInput->Release();
        }
        ShownWindowTest::TearDown();
    }

    // Creates, configures and acquires a device in the order DirectInput asks for: the data format
    // has to be set before Acquire. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value. A failed creation returns null.
    IDirectInputDevice8A* openDevice(REFGUID guid, const DIDATAFORMAT& format, DWORD access) {
        IDirectInputDevice8A* device = nullptr;
        EXPECT_EQ(directInput->CreateDevice(guid, &device, nullptr), DI_OK);
        if (device != nullptr) {
            EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
            // DISCL_FOREGROUND ties the acquisition to this window having the focus, which is what
            // makes the devices get lost in the focus tests.
            EXPECT_EQ(device->SetCooperativeLevel(GetForegroundWindow(), access | DISCL_FOREGROUND),
                      DI_OK);
            EXPECT_EQ(device->Acquire(), DI_OK);
        }
        return device;
    }

    // Reads the whole keyboard, so each call also moves on the presses kept for later reads. The
    // high bit of a key's byte means down, and a failed read counts as not down.
    bool keyDown(BYTE scanCode) {
        BYTE keys[256] = {};
        return keyboard->GetDeviceState(sizeof(keys), keys) == DI_OK && (keys[scanCode] & 0x80);
    }

    // Sums the mouse's reads until the motion reaches (x, y) and the wheel wheel.
    DIMOUSESTATE mouseMotionUntil(LONG x, LONG y, LONG wheel) {
        // The mouse reports relative axes, so one movement may be split over several reads. For a
        // target of 30, reads of 10 and 20 add up to a match. The sums must match exactly, so
        // motion past the target does not end the wait.
        DIMOUSESTATE total = {};
        const std::string what = "motion (" + std::to_string(x) + ", " + std::to_string(y) +
                                 ") and wheel " + std::to_string(wheel);
        EXPECT_TRUE(pumpUntil(what,
                              [&] {
                                  DIMOUSESTATE state = {};
                                  if (mouse->GetDeviceState(sizeof(state), &state) == DI_OK) {
                                      total.lX += state.lX;
                                      total.lY += state.lY;
                                      total.lZ += state.lZ;
                                  }
                                  return total.lX == x && total.lY == y && total.lZ == wheel;
                              }))
            << "summed so far: (" << total.lX << ", " << total.lY << "), wheel " << total.lZ;
        return total;
    }

    IDirectInput8A* directInput = nullptr;
    IDirectInputDevice8A* keyboard = nullptr;
    IDirectInputDevice8A* mouse = nullptr;
};

TEST_F(NativeInputTest, KeysAppearAtTheirScanCodesWhileHeld) {
    // xdotool holds the left key of a modifier too when it types the right one.
    const struct {
        const char* key;
        BYTE scanCode;
        // Zero stands for no second key.
        BYTE alsoHeld;
    } keys[] = {
        {"Escape", DIK_ESCAPE, 0},
        {"w", DIK_W, 0},
        {"space", DIK_SPACE, 0},
        {"Up", DIK_UP, 0},
        {"Down", DIK_DOWN, 0},
        {"Left", DIK_LEFT, 0},
        {"Right", DIK_RIGHT, 0},
        {"KP_Add", DIK_ADD, 0},
        {"KP_Enter", DIK_NUMPADENTER, 0},
        {"F12", DIK_F12, 0},
        {"Alt_R", DIK_RMENU, DIK_LMENU},
        {"Control_R", DIK_RCONTROL, DIK_LCONTROL},
    };
    for (const auto& entry : keys) {
        xdotool({"keydown", entry.key});
        EXPECT_TRUE(
            pumpUntil(std::string(entry.key) + " down", [&] { return keyDown(entry.scanCode); }));
        BYTE snapshot[256] = {};
        ASSERT_EQ(keyboard->GetDeviceState(sizeof(snapshot), snapshot), DI_OK);
        for (int code = 0; code < 256; ++code) {
            // The second key's code is left out of the check, but 0 as a code is still checked
            // because there it only means none. For Alt_R, DIK_LMENU is skipped, DIK_RMENU must be
            // set and the other 254 codes must be clear.
            if (code != entry.alsoHeld || code == 0) {
                EXPECT_EQ(snapshot[code] != 0, code == entry.scanCode)
                    << entry.key << " also shows at " << code;
            }
        }
        // Let go and seen up before the next entry, whose snapshot would otherwise show this key
        // too.
        xdotool({"keyup", entry.key});
        EXPECT_TRUE(
            pumpUntil(std::string(entry.key) + " up", [&] { return !keyDown(entry.scanCode); }));
    }
}

TEST_F(NativeInputTest, RelativeMotionAndTheWheelArriveWithTheirSigns) {
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_TRUE) << "an acquired exclusive mouse is captured";
    // Three moves of (10, 5) may arrive in any split, but they must add up to (30, 15).
    for (int i = 0; i < 3; ++i) {
        xdotool({"mousemove_relative", "--", "10", "5"});
    }
    DIMOUSESTATE total = mouseMotionUntil(30, 15, 0);
    EXPECT_EQ(total.lX, 30);
    EXPECT_EQ(total.lY, 15);

    // The -- ends xdotool's options, so that -7 is taken as a distance.
    xdotool({"mousemove_relative", "--", "-7", "-4"});
    total = mouseMotionUntil(-7, -4, 0);
    EXPECT_EQ(total.lX, -7);
    EXPECT_EQ(total.lY, -4);

    // X reports the wheel as button 4 for up and 5 for down. DirectInput counts 120 to a notch,
    // positive away from the user, so the two notches down below give -240.
    xdotool({"click", "4"});  // a notch away from the user
    EXPECT_EQ(mouseMotionUntil(0, 0, 120).lZ, 120);
    xdotool({"click", "--repeat", "2", "5"});
    EXPECT_EQ(mouseMotionUntil(0, 0, -240).lZ, -240);
}

TEST_F(NativeInputTest, ButtonsShowWhileHeld) {
    // X numbers the right button 3 and the middle one 2, while DIMOUSESTATE has the right one at
    // index 1 and the middle one at index 2.
    xdotool({"mousedown", "3"});
    DIMOUSESTATE state = {};
    EXPECT_TRUE(pumpUntil("the right button down", [&] {
        return mouse->GetDeviceState(sizeof(state), &state) == DI_OK && state.rgbButtons[1] != 0;
    }));
    EXPECT_EQ(state.rgbButtons[0], 0);
    xdotool({"mouseup", "3"});
    EXPECT_TRUE(pumpUntil("the right button up", [&] {
        return mouse->GetDeviceState(sizeof(state), &state) == DI_OK && state.rgbButtons[1] == 0;
    }));
}

TEST_F(NativeInputTest, FocusLossLosesTheDevicesAndAcquireWaitsForTheFocus) {
    FocusThief thief;
    thief.takeFocus();
    ASSERT_TRUE(pumpUntil("the focus's loss", [] { return received(WM_ACTIVATE, WA_INACTIVE); }));
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE) << "the cursor stayed captured";
    for (IDirectInputDevice8A* device : {keyboard, mouse}) {
        BYTE buffer[256] = {};
        // GetDeviceState wants the exact size of the device's format. The 256-byte buffer is large
        // enough for both.
        const DWORD size = device == keyboard ? 256 : sizeof(DIMOUSESTATE);
        // The loss is reported once for each device. The first read returns DIERR_INPUTLOST and
        // leaves the device unacquired, so the second returns DIERR_NOTACQUIRED.
        EXPECT_EQ(device->GetDeviceState(size, buffer), DIERR_INPUTLOST);
        EXPECT_EQ(device->GetDeviceState(size, buffer), DIERR_NOTACQUIRED);
        EXPECT_EQ(device->Acquire(), DIERR_OTHERAPPHASPRIO);
    }
    // Emptied so that an activation recorded before the loss cannot satisfy the wait below.
    receivedMessages().clear();
    giveFocusTo(sdlWindow());
    ASSERT_TRUE(pumpUntil("the focus's return", [] { return received(WM_ACTIVATE, WA_ACTIVE); }));
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(mouse->Acquire(), DI_OK);
    DIMOUSESTATE state = {};
    EXPECT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
}

// A loss the program has not read yet ends the acquisition all the same: acquiring once the
// focus is back acquires again, so the next read succeeds and the mouse is captured again.
TEST_F(NativeInputTest, AcquiringAfterAnUnreadFocusLossMakesTheNextReadSucceed) {
    FocusThief thief;
    thief.takeFocus();
    ASSERT_TRUE(pumpUntil("the focus's loss", [] { return received(WM_ACTIVATE, WA_INACTIVE); }));
    receivedMessages().clear();
    giveFocusTo(sdlWindow());
    ASSERT_TRUE(pumpUntil("the focus's return", [] { return received(WM_ACTIVATE, WA_ACTIVE); }));
    for (IDirectInputDevice8A* device : {keyboard, mouse}) {
        SCOPED_TRACE(device == keyboard ? "keyboard" : "mouse");
        BYTE buffer[256] = {};
        const DWORD size = device == keyboard ? 256 : sizeof(DIMOUSESTATE);
        // Acquire on a device that still counts as acquired returns S_FALSE, so DI_OK shows that
        // the loss ended the acquisition although no read had reported it.
        ASSERT_EQ(device->Acquire(), DI_OK);
        EXPECT_EQ(device->GetDeviceState(size, buffer), DI_OK);
    }
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_TRUE) << "the acquired mouse is not captured";
}

TEST_F(NativeInputTest, AButtonPressedAsTheFocusReturnsShowsWhileHeld) {
    // Given up before the focus goes, so the press below arrives while the mouse is not acquired
    // and only Acquire can pick up the held button.
    mouse->Unacquire();
    FocusThief thief;
    thief.takeFocus();
    ASSERT_TRUE(pumpUntil("the focus's loss", [] { return received(WM_ACTIVATE, WA_INACTIVE); }));
    receivedMessages().clear();
    // One xdotool run, so that the focus and the press reach the program together, as when a
    // click activates the window.
    xdotool({"windowfocus", "--sync", std::to_string(x11Window(sdlWindow())), "mousedown", "3"});
    ASSERT_TRUE(pumpUntil("the focus's return", [] { return received(WM_ACTIVATE, WA_ACTIVE); }));
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    DIMOUSESTATE state = {};
    EXPECT_TRUE(pumpUntil("the held right button", [&] {
        return mouse->GetDeviceState(sizeof(state), &state) == DI_OK && state.rgbButtons[1] != 0;
    }));
    xdotool({"mouseup", "3"});
    EXPECT_TRUE(pumpUntil("the right button up", [&] {
        return mouse->GetDeviceState(sizeof(state), &state) == DI_OK && state.rgbButtons[1] == 0;
    }));
}

TEST_F(NativeInputTest, TheFirstReadAfterAcquiringCarriesNoEarlierMotion) {
    mouse->Unacquire();
    int before = 0;
    SDL_GetMouseState(&before, nullptr);
    xdotool({"mousemove_relative", "--", "25", "0"});
    // The move has to be pumped before Acquire. If it were still queued, it would count as motion
    // made after acquiring and show in the read.
    ASSERT_TRUE(pumpUntil("the pointer's move", [&] {
        int now = 0;
        SDL_GetMouseState(&now, nullptr);
        return now != before;
    }));
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    DIMOUSESTATE state = {};
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 0);
}

TEST_F(NativeInputTest, ReadsNeedTheirFormatsSizeAndAnAcquisition) {
    keyboard->Unacquire();
    BYTE keys[256] = {};
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);
    // Tried while unacquired, since DirectInput refuses any format change on an acquired device
    // and the result would then say nothing about the format. The keyboard keeps its own format,
    // so the Acquire below succeeds.
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIMouse), E_INVALIDARG);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    // The keyboard's format takes 256 bytes, so 16, the size of a DIMOUSESTATE, is refused even
    // though the device is acquired.
    EXPECT_EQ(keyboard->GetDeviceState(16, keys), E_INVALIDARG);
    IDirectInputDevice8A* unknown = nullptr;
    // A well-formed GUID that names an interface and not a device, so creation must fail and leave
    // the output null.
    EXPECT_TRUE(FAILED(directInput->CreateDevice(IID_IDirectInput8A, &unknown, nullptr)));
    EXPECT_EQ(unknown, nullptr);
}

// SDL's events for one key or button as a string: d a press, u a release, r a key repeat.
static void pushEvents(const std::string& events, SDL_Scancode key, Uint8 button) {
    for (const char kind : events) {
        SDL_Event event = {};
        if (key != SDL_SCANCODE_UNKNOWN) {
            event.type = kind == 'u' ? SDL_KEYUP : SDL_KEYDOWN;
            event.key.state = kind == 'u' ? SDL_RELEASED : SDL_PRESSED;
            // SDL sends a repeat as another SDL_KEYDOWN with this flag set, so d and r differ only
            // here.
            event.key.repeat = kind == 'r' ? 1 : 0;
            event.key.keysym.scancode = key;
        } else {
            event.type = kind == 'u' ? SDL_MOUSEBUTTONUP : SDL_MOUSEBUTTONDOWN;
            event.button.state = kind == 'u' ? SDL_RELEASED : SDL_PRESSED;
            event.button.button = button;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
}

TEST_F(NativeInputTest, EveryPressBetweenTwoReadsShowsAsOneEdge) {
    // Each step queues its events, pumps them, and reads once. Queued events leave SDL's own
    // key and button state up, as a tap over before the read does.
    struct Step {
        const char* events;
        bool shown;
    };
    const struct {
        const char* name;
        // False where the events contain r, which has no meaning for a button.
        bool buttonsToo;
        // Each press needs a read that shows it down and one that shows it up. Two taps, dudu,
        // therefore take four reads: down, up, down, up. A tap that comes while an earlier one
        // shows waits for that one's up read first. In drru the repeats add no press, so one down
        // read is enough. Each case ends on an up read, so the next starts clean.
        std::vector<Step> steps;
    } cases[] = {
        {"a tap", true, {{"", false}, {"du", true}, {"", false}}},
        {"two taps", true, {{"dudu", true}, {"", false}, {"", true}, {"", false}}},
        {"a tap while the last one shows",
         true,
         {{"du", true}, {"du", false}, {"", true}, {"", false}}},
        {"key repeats", false, {{"drru", true}, {"", false}}},
    };
    for (const auto& entry : cases) {
        for (const bool mouseButton : {false, true}) {
            if (mouseButton && !entry.buttonsToo) {
                continue;
            }
            SCOPED_TRACE(std::string(entry.name) + (mouseButton ? " of a button" : " of a key"));
            int step = 0;
            for (const Step& each : entry.steps) {
                pushEvents(each.events, mouseButton ? SDL_SCANCODE_UNKNOWN : SDL_SCANCODE_T,
                           SDL_BUTTON_MIDDLE);
                // Runs the queued events through the window's handling without reading the device,
                // so the single read below sees all of them at once.
                drainMessages();
                bool shown = false;
                if (mouseButton) {
                    DIMOUSESTATE state = {};
                    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
                    shown = state.rgbButtons[2] != 0;
                } else {
                    shown = keyDown(DIK_T);
                }
                EXPECT_EQ(shown, each.shown) << "read " << step;
                ++step;
            }
        }
    }
}

TEST_F(NativeInputTest, PressesBeforeAcquiringDoNotShow) {
    keyboard->Unacquire();
    pushEvents("du", SDL_SCANCODE_H, 0);
    // Handles the tap while the keyboard is still unacquired. A finished tap is dropped, unlike a
    // button still held when its device is acquired.
    drainMessages();
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_FALSE(keyDown(DIK_H));
}

// Counts the releases of one key as SDL queues them.
struct ReleaseCount {
    SDL_Scancode key;
    int releases = 0;
};

// Watches events as they enter the queue, so a test can wait for a release without reading the
// keyboard. SDL ignores what an event watch returns.
static int countReleases(void* count, SDL_Event* event) {
    auto& watched = *static_cast<ReleaseCount*>(count);
    if (event->type == SDL_KEYUP && event->key.keysym.scancode == watched.key) {
        ++watched.releases;
    }
    return 1;
}

// Keys typed on the display and let go before the next read: that read shows every key the
// typing pressed or held, the one after shows them up. Alt+Enter is read with Alt held first,
// as a program that reads once a frame sees Alt, and then Enter tapped and Alt let go before
// the next read.
TEST_F(NativeInputTest, KeysTypedOnTheDisplayBetweenTwoReadsShowInTheNext) {
    const struct {
        const char* name;
        const char* heldBefore;  // held and read down before the typing; null for none
        BYTE heldCode;
        std::vector<std::string> typing;
        // Events arrive in the order typed, so once this key's release is seen, the rest of the
        // typing has arrived too.
        SDL_Scancode releasedLast;
        std::vector<BYTE> shown;
    } cases[] = {
        {"a tap", nullptr, 0, {"key", "--delay", "0", "Escape"}, SDL_SCANCODE_ESCAPE, {DIK_ESCAPE}},
        {"Alt+Enter",
         "Alt_L",
         DIK_LMENU,
         {"key", "--delay", "0", "Return", "keyup", "Alt_L"},
         SDL_SCANCODE_LALT,
         {DIK_LMENU, DIK_RETURN}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        if (entry.heldBefore != nullptr) {
            xdotool({"keydown", entry.heldBefore});
            ASSERT_TRUE(pumpUntil(std::string(entry.heldBefore) + " down",
                                  [&] { return keyDown(entry.heldCode); }));
        }
        ReleaseCount count{entry.releasedLast};
        SDL_AddEventWatch(countReleases, &count);
        xdotool(entry.typing);
        // Waiting with keyDown would use up the very presses the next read has to show. The result
        // is kept and asserted only after the watch is removed, because a failed ASSERT returns at
        // once and would leave SDL holding a pointer to the local count.
        const ::testing::AssertionResult released =
            pumpUntil("the typing's last release", [&] { return count.releases == 1; });
        SDL_DelEventWatch(countReleases, &count);
        ASSERT_TRUE(released);
        // No pumping happens between these two reads, so any difference comes from the first read
        // alone. For Alt+Enter the first shows both keys, although Alt was already read down and
        // has since been let go, and the second shows neither.
        BYTE first[256] = {};
        BYTE second[256] = {};
        ASSERT_EQ(keyboard->GetDeviceState(sizeof(first), first), DI_OK);
        ASSERT_EQ(keyboard->GetDeviceState(sizeof(second), second), DI_OK);
        for (const BYTE code : entry.shown) {
            // SDL itself must have the key up by now. Otherwise the first read could show it
            // simply as held, and the check would not prove that a finished press is kept.
            ASSERT_EQ(SDL_GetKeyboardState(nullptr)[sdlScanCode(code)], 0) << int{code};
            EXPECT_NE(first[code], 0) << "not shown: " << int{code};
            EXPECT_EQ(second[code], 0) << "still shown: " << int{code};
        }
    }
}
