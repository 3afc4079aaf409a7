// SPDX-License-Identifier: Zlib
#include "platform/web/touch.h"

#include <emscripten/html5.h>

#include "platform/directinput.h"
#include "platform/web/backend.h"

namespace {

constexpr long NO_FINGER = -1;
// The key a second finger holds: the desktop's key for forward.
constexpr BYTE FORWARD_KEY = DIK_W;

// Each role holds the identifier of the finger playing it, or NO_FINGER when free. taken stays
// true after the fingers lift, until listenToTouches resets the whole record.
struct Fingers {
    bool taken = false;
    long look = NO_FINGER;
    long lastX = 0;
    long lastY = 0;
    long forward = NO_FINGER;
};

Fingers fingers;

// The look role is filled first, then forward; a further finger gets no role. Lifting the look
// finger doesn't promote the forward one: the next finger down takes over looking.
void fingerDown(WebBackend& backend, const EmscriptenTouchPoint& touch) {
    fingers.taken = true;
    if (fingers.look == NO_FINGER) {
        fingers.look = touch.identifier;
        fingers.lastX = touch.clientX;
        fingers.lastY = touch.clientY;
    } else if (fingers.forward == NO_FINGER) {
        fingers.forward = touch.identifier;
        backend.keyPresses.notePress(FORWARD_KEY);
    }
}

void fingerMoved(WebBackend& backend, const EmscriptenTouchPoint& touch) {
    if (touch.identifier == fingers.look) {
        // Differences add up until the mouse reader takes and zeroes them: a finger going from x
        // 100 to 112 to 109 adds 12, then -3, leaving 9.
        backend.motionX += touch.clientX - fingers.lastX;
        backend.motionY += touch.clientY - fingers.lastY;
        fingers.lastX = touch.clientX;
        fingers.lastY = touch.clientY;
    }
}

void fingerUp(WebBackend& backend, const EmscriptenTouchPoint& touch) {
    if (touch.identifier == fingers.look) {
        fingers.look = NO_FINGER;
    } else if (touch.identifier == fingers.forward) {
        fingers.forward = NO_FINGER;
        backend.keyPresses.noteRelease(FORWARD_KEY);
    }
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void*) {
    WebBackend* backend = webBackend();
    if (backend == nullptr) {
        return EM_FALSE;
    }
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        // The event also lists fingers that did not change; without this skip, one finger lifting
        // would release those still down.
        if (!touch.isChanged) {
            continue;
        }
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            fingerDown(*backend, touch);
        } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            fingerMoved(*backend, touch);
        } else {
            // End and cancel both land here, so a touch the browser cancels also lets go of the
            // forward key.
            fingerUp(*backend, touch);
        }
    }
    // Kept from the page: no scrolling, no zoom, no mouse events made from the touches.
    return EM_TRUE;
}

}  // namespace

void listenToTouches(bool on) {
    const auto callback = on ? onTouch : nullptr;
    emscripten_set_touchstart_callback(CANVAS_TARGET, nullptr, EM_FALSE, callback);
    emscripten_set_touchmove_callback(CANVAS_TARGET, nullptr, EM_FALSE, callback);
    emscripten_set_touchend_callback(CANVAS_TARGET, nullptr, EM_FALSE, callback);
    emscripten_set_touchcancel_callback(CANVAS_TARGET, nullptr, EM_FALSE, callback);
    // Runs when starting as well as stopping, so touchesTaken is false until a new touch arrives.
    fingers = Fingers();
}

bool touchesTaken() {
    return fingers.taken;
}
