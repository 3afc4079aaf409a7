// SPDX-License-Identifier: Zlib
#include "platform/web/backend.h"

#include <emscripten.h>

#include <cmath>
#include <cstring>

#include "platform/common/key_table.h"
#include "platform/web/touch.h"

static WebBackend* state = nullptr;

// The page's parts the program drives: the canvas, and the hooks of the page's own script.
// clang-format off
EM_JS(void, jsSizeCanvas, (int width, int height), {
    const canvas = Module.canvas;
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
});
// Device pixels per CSS pixel, as the page allows them (it may cap the screen's ratio).
EM_JS(double, jsPixelRatio, (), {
    return window.vantorelPage ? window.vantorelPage.pixelRatio() : devicePixelRatio;
});
// The canvas's box on the page, in device pixels.
EM_JS(void, jsCanvasPixelSize, (int* width, int* height), {
    const ratio = jsPixelRatio();
    HEAP32[width >> 2] = Math.round(Module.canvas.clientWidth * ratio);
    HEAP32[height >> 2] = Math.round(Module.canvas.clientHeight * ratio);
});
// Counts the changes of the canvas's box, of the page's size and of the pixel ratio (whose
// media query holds for one ratio only, so a new one is asked after each change), waking a
// wait for events.
EM_JS(void, jsWatchLayout, (int on), {
    const watch = Module.vantorelLayoutWatch;
    if (watch) {
        watch.observer.disconnect();
        watch.ratioQuery.removeEventListener('change', watch.onRatio);
        removeEventListener('resize', watch.changed);
        Module.vantorelLayoutWatch = null;
    }
    if (!on) return;
    const next = {};
    next.changed = () => {
        Module.vantorelLayoutChanges = (Module.vantorelLayoutChanges | 0) + 1;
        const wake = Module.vantorelWake;
        Module.vantorelWake = null;
        if (wake) wake();
    };
    const watchRatio = () => {
        next.ratioQuery = matchMedia('(resolution: ' + devicePixelRatio + 'dppx)');
        next.ratioQuery.addEventListener('change', next.onRatio);
    };
    next.onRatio = () => {
        next.ratioQuery.removeEventListener('change', next.onRatio);
        watchRatio();
        next.changed();
    };
    watchRatio();
    next.observer = new ResizeObserver(next.changed);
    next.observer.observe(Module.canvas);
    // A zoom changes the ratio with the page's size in CSS pixels, and may keep the canvas's.
    addEventListener('resize', next.changed);
    Module.vantorelLayoutWatch = next;
});
EM_JS(int, jsLayoutChanges, (), { return Module.vantorelLayoutChanges | 0; });
// The page has shown the program's first picture: its loading layer can go.
EM_JS(void, jsFirstFrameShown, (), {
    if (window.vantorelPage) window.vantorelPage.firstFrameShown();
});
// The browser offers no WebGL 2: the page says so in its own words.
EM_JS(void, jsReportNoWebGl2, (), {
    if (window.vantorelPage) window.vantorelPage.reportNoWebGl2();
});
EM_JS(void, jsShowCanvas, (int shown), {
    Module.canvas.style.visibility = shown ? 'visible' : 'hidden';
});
EM_JS(int, jsScreenWidth, (), { return screen.width | 0; });
EM_JS(int, jsScreenHeight, (), { return screen.height | 0; });
EM_JS(int, jsPageFocused, (), { return document.hasFocus() ? 1 : 0; });
EM_JS(int, jsPageVisible, (), { return document.visibilityState === 'visible' ? 1 : 0; });
EM_JS(void, jsShowPointerHint, (int shown), {
    if (window.vantorelPage) window.vantorelPage.showPointerHint(!!shown);
});
// The layer over a shown window that waits for the user: "click to start", or paused.
EM_JS(void, jsShowPaused, (int paused), {
    if (window.vantorelPage) window.vantorelPage.showPaused(!!paused);
});
// 1 when asked, 0 without the Fullscreen API, 2 when the page has had no click or key press
// lately, for which the browser refuses full screen.
EM_JS(int, jsRequestFullScreen, (), {
    const canvas = Module.canvas;
    if (!canvas.requestFullscreen) return 0;
    if (navigator.userActivation && !navigator.userActivation.isActive) return 2;
    canvas.requestFullscreen().catch(() => {});
    return 1;
});
EM_JS(void, jsLeaveFullScreen, (), {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
});
// The display shows the frame drawn before it, and the page's events come meanwhile.
EM_ASYNC_JS(void, jsAwaitAnimationFrame, (), {
    await new Promise(resolve => requestAnimationFrame(resolve));
});
// Resolved by the next event that posts a message.
EM_ASYNC_JS(void, jsWaitForEvent, (), {
    await new Promise(resolve => { Module.vantorelWake = resolve; });
});
EM_JS(void, jsWake, (), {
    const wake = Module.vantorelWake;
    Module.vantorelWake = null;
    if (wake) wake();
});
// The layout's labels, where the browser offers them (a promise, so read once at start-up).
EM_ASYNC_JS(void, jsReadKeyboardLayout, (), {
    try {
        if (navigator.keyboard && navigator.keyboard.getLayoutMap) {
            Module.keyboardLayout = await navigator.keyboard.getLayoutMap();
        }
    } catch (error) {}
});
// Writes the label into buffer as Latin-1 and returns its length: the layout's character for a
// key that types one, else the key's own name ("KeyW" is W, "ArrowLeft" stays as it is).
EM_JS(int, jsKeyLabel, (const char* code, char* buffer, int size), {
    const name = UTF8ToString(code);
    let label = Module.keyboardLayout ? Module.keyboardLayout.get(name) : undefined;
    if (!label || label.length !== 1 || label.charCodeAt(0) > 255) {
        label = name.replace(/^(Key|Digit)/, "");
    }
    label = label.length === 1 ? label.toUpperCase() : label;
    const length = Math.min(label.length, size - 1);
    for (let i = 0; i < length; ++i) HEAPU8[buffer + i] = label.charCodeAt(i) & 0xFF;
    HEAPU8[buffer + length] = 0;
    return length;
});
// clang-format on

static bool windowLive(const WebBackend& backend) {
    return backend.windowCreated && !backend.window.destroyed;
}

// A window is activated when it is first shown, as on the desktop, and keeps that until its
// first frame is shown: the page then has a picture under its "click to start" layer even
// when it came up without the focus.
void reportActivation(WebBackend& backend) {
    const bool shown = windowLive(backend) && backend.window.shown && backend.visible;
    const bool active =
        shown && (backend.focused || !backend.window.framePresented) && !backend.fullScreenTaken;
    jsShowPaused(shown && !active ? 1 : 0);
    if (active == backend.activeReported) {
        return;
    }
    backend.activeReported = active;
    if (!active) {
        ++backend.focusLosses;
    }
    postMessage(backend, windowHandle(backend.window), WM_ACTIVATE,
                active ? WA_ACTIVE : WA_INACTIVE, 0);
}

// The keys and buttons held as the page loses the keyboard or the pointer are let go where
// the page never hears of it.
static void releaseEverything(WebBackend& backend) {
    backend.keyPresses.releaseAll();
    backend.buttonPresses.releaseAll();
}

static void noteFocus(bool focused) {
    if (state != nullptr) {
        state->focused = focused;
        if (!focused) {
            releaseEverything(*state);
        }
        reportActivation(*state);
    }
}

static EM_BOOL onFocus(int type, const EmscriptenFocusEvent*, void*) {
    noteFocus(type == EMSCRIPTEN_EVENT_FOCUS);
    return EM_FALSE;
}

static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (state != nullptr) {
        state->visible = event->visibilityState == EMSCRIPTEN_VISIBILITY_VISIBLE;
        if (!state->visible) {
            releaseEverything(*state);
        }
        reportActivation(*state);
    }
    return EM_FALSE;
}

// Inside the user's own click or key press, where the browser grants full screen.
static void giveFullScreenBack(WebBackend& backend) {
    backend.fullScreenTaken = false;
    jsRequestFullScreen();
    reportActivation(backend);
}

static EM_BOOL onFullScreenChange(int, const EmscriptenFullscreenChangeEvent* event, void*) {
    if (state == nullptr) {
        return EM_FALSE;
    }
    if (event->isFullscreen) {
        state->fullScreen = true;
    } else {
        if (state->fullScreen && !state->leavingFullScreen) {
            state->fullScreenTaken = true;
            reportActivation(*state);
        }
        state->fullScreen = false;
        state->leavingFullScreen = false;
    }
    jsWake();
    return EM_FALSE;
}

// A typed character as the system's WM_CHAR gives it: one byte, Latin-1.
static int typedCharacter(const char* key) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(key);
    if (bytes[0] != 0 && bytes[0] < 0x80 && bytes[1] == 0) {
        return bytes[0];
    }
    if ((bytes[0] == 0xC2 || bytes[0] == 0xC3) && (bytes[1] & 0xC0) == 0x80 && bytes[2] == 0) {
        return ((bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F);
    }
    return -1;
}

// Keys the program reads are the page's while it has them; browser shortcuts (Ctrl or the
// system key held) stay the browser's.
static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    if (state == nullptr || !windowLive(*state)) {
        return EM_FALSE;
    }
    const BYTE scanCode = scanCodeOfBrowserCode(event->code);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (down && state->fullScreenTaken) {
        giveFullScreenBack(*state);
    }
    if (scanCode != 0 && !down) {
        state->keyPresses.noteRelease(scanCode);
    } else if (scanCode != 0 && !event->repeat) {
        state->keyPresses.notePress(scanCode);
    }
    if (event->ctrlKey || event->metaKey) {
        return EM_FALSE;
    }
    const int character = down ? typedCharacter(event->key) : -1;
    if (character >= 0) {
        postMessage(*state, windowHandle(state->window), WM_CHAR, static_cast<WPARAM>(character),
                    1);
    }
    return scanCode != 0 ? EM_TRUE : EM_FALSE;
}

// The platform's order: left, right, middle, first extra button; the browser's: left,
// middle, right, back.
static int buttonIndex(unsigned short button) {
    static constexpr int ORDER[] = {0, 2, 1, 3};
    return button < 4 ? ORDER[button] : -1;
}

static EM_BOOL onMouseButton(int type, const EmscriptenMouseEvent* event, void*) {
    if (state == nullptr || !windowLive(*state)) {
        return EM_FALSE;
    }
    const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    // A click in the page gives it the focus, also where the browser had it already.
    if (down && !state->focused) {
        noteFocus(true);
    }
    // The browser grants one of full screen and the pointer lock per click: a click that gives
    // full screen back leaves the lock to the next.
    if (down && state->fullScreenTaken) {
        giveFullScreenBack(*state);
    } else if (down && !state->pointerLocked) {
        // A click is what lets a page lock the pointer: ask now, inside the click.
        emscripten_request_pointerlock(CANVAS_TARGET, EM_FALSE);
    }
    const int index = buttonIndex(event->button);
    if (index >= 0 && down) {
        state->buttonPresses.notePress(static_cast<std::size_t>(index));
    } else if (index >= 0) {
        state->buttonPresses.noteRelease(static_cast<std::size_t>(index));
    }
    return EM_TRUE;
}

static EM_BOOL onMouseMove(int, const EmscriptenMouseEvent* event, void*) {
    if (state != nullptr && state->pointerLocked) {
        state->motionX += event->movementX;
        state->motionY += event->movementY;
    }
    return EM_FALSE;
}

// Notches of 120; the browser counts pixels (about 100 a notch), lines (3 a notch) or pages.
static EM_BOOL onWheel(int, const EmscriptenWheelEvent* event, void*) {
    if (state == nullptr) {
        return EM_FALSE;
    }
    double notches = event->deltaY / 100.0;
    if (event->deltaMode == DOM_DELTA_LINE) {
        notches = event->deltaY / 3.0;
    } else if (event->deltaMode == DOM_DELTA_PAGE) {
        notches = event->deltaY;
    }
    // The browser's y grows toward the user.
    state->wheel -= std::lround(notches * 120.0);
    return EM_TRUE;
}

static EM_BOOL onPointerLock(int, const EmscriptenPointerlockChangeEvent* event, void*) {
    if (state == nullptr) {
        return EM_FALSE;
    }
    const bool locked = event->isActive != 0;
    if (state->pointerLocked && !locked) {
        ++state->pointerLockLosses;
        releaseEverything(*state);
    }
    state->pointerLocked = locked;
    jsShowPointerHint(locked ? 0 : 1);
    jsWake();
    return EM_FALSE;
}

// Asking the browser to keep the event's default off is what lets it give the context back.
static EM_BOOL onContextLost(int, const void*, void*) {
    if (state != nullptr) {
        ++state->contextLosses;
    }
    return EM_TRUE;
}

// A context given back has none of the extensions it had.
static EM_BOOL onContextRestored(int, const void*, void*) {
    if (state != nullptr && state->context != 0) {
        state->anisotropyAvailable =
            emscripten_webgl_enable_extension(state->context, "EXT_texture_filter_anisotropic");
    }
    return EM_FALSE;
}

// The page's events the backend follows; listening stops with the backend.
static void listen(bool on) {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_focus_callback(window, nullptr, EM_FALSE, on ? onFocus : nullptr);
    emscripten_set_blur_callback(window, nullptr, EM_FALSE, on ? onFocus : nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, on ? onVisibility : nullptr);
    emscripten_set_keydown_callback(window, nullptr, EM_FALSE, on ? onKey : nullptr);
    emscripten_set_keyup_callback(window, nullptr, EM_FALSE, on ? onKey : nullptr);
    emscripten_set_mousedown_callback(CANVAS_TARGET, nullptr, EM_FALSE,
                                      on ? onMouseButton : nullptr);
    emscripten_set_mouseup_callback(document, nullptr, EM_FALSE, on ? onMouseButton : nullptr);
    emscripten_set_mousemove_callback(document, nullptr, EM_FALSE, on ? onMouseMove : nullptr);
    emscripten_set_wheel_callback(CANVAS_TARGET, nullptr, EM_FALSE, on ? onWheel : nullptr);
    emscripten_set_pointerlockchange_callback(document, nullptr, EM_FALSE,
                                              on ? onPointerLock : nullptr);
    emscripten_set_fullscreenchange_callback(document, nullptr, EM_FALSE,
                                             on ? onFullScreenChange : nullptr);
    emscripten_set_webglcontextlost_callback(CANVAS_TARGET, nullptr, EM_FALSE,
                                             on ? onContextLost : nullptr);
    emscripten_set_webglcontextrestored_callback(CANVAS_TARGET, nullptr, EM_FALSE,
                                                 on ? onContextRestored : nullptr);
    listenToTouches(on);
}

WebBackend* webBackend() {
    return state;
}

WindowSystem* windowSystem() {
    return state;
}

WindowSystem* startWindowSystem() {
    if (state == nullptr) {
        state = new WebBackend();
        state->focused = jsPageFocused() != 0;
        state->visible = jsPageVisible() != 0;
        jsReadKeyboardLayout();
        listen(true);
        jsWatchLayout(1);
        state->layoutChangesSeen = jsLayoutChanges();
    }
    return state;
}

void stopWindowSystem() {
    if (state == nullptr) {
        return;
    }
    listen(false);
    jsWatchLayout(0);
    emscripten_exit_pointerlock();
    jsShowPointerHint(0);
    if (state->context != 0) {
        emscripten_webgl_make_context_current(0);
        emscripten_webgl_destroy_context(state->context);
    }
    delete state;
    state = nullptr;
}

WebWindow* webWindow(HWND handle) {
    return liveWindow(handle) != nullptr ? &state->window : nullptr;
}

DWORD WebBackend::messageTime() {
    return static_cast<DWORD>(emscripten_get_now());
}

void WebBackend::messagePosted() {
    jsWake();
}

// Hands control to the browser until the display's next frame, which shows the frame just
// drawn, and delivers the page's events meanwhile: no more frames are drawn than shown.
bool WebBackend::yieldForEvents() {
    jsAwaitAnimationFrame();
    return true;
}

void notePresentedFrame(WebBackend& backend) {
    if (!backend.window.framePresented) {
        backend.window.framePresented = true;
        jsFirstFrameShown();
        reportActivation(backend);
    }
}

ClientSize canvasPixelSize() {
    ClientSize size;
    jsCanvasPixelSize(&size.width, &size.height);
    return size;
}

// A window with a caption is the canvas's box on the page: it follows the page's layout and
// pixel ratio, telling the program as a window the user resized does, and a new ratio as a
// window moved to a denser screen is told. The popup of full screen keeps the screen's size.
void WebBackend::pumpEvents() {
    const int changes = jsLayoutChanges();
    if (changes == layoutChangesSeen) {
        return;
    }
    layoutChangesSeen = changes;
    if (!windowLive(*this)) {
        return;
    }
    // A new ratio is told first, as the system tells a window moved to a denser screen; the
    // suggested rectangle the system adds is left out, since the page lays the canvas out.
    const int dpi = dotsPerInch(true);
    if (dpi != window.dotsPerInch) {
        window.dotsPerInch = dpi;
        postMessage(*this, windowHandle(window), WM_DPICHANGED,
                    static_cast<WPARAM>((dpi << 16) | dpi), 0);
    }
    if ((window.style & WS_POPUP) != 0) {
        return;
    }
    const ClientSize size = canvasPixelSize();
    if (size.width == window.reportedWidth && size.height == window.reportedHeight) {
        return;
    }
    window.canvasSize = size;
    sizeCanvas(size.width, size.height);
    postClientSize(*this, window, size);
    postMessage(*this, windowHandle(window), WM_EXITSIZEMOVE, 0, 0);
}

bool WebBackend::waitForEvent() {
    jsWaitForEvent();
    return true;
}

void sizeCanvas(int width, int height) {
    jsSizeCanvas(width, height);
}

void showCanvas(bool shown) {
    jsShowCanvas(shown ? 1 : 0);
    jsShowPointerHint(shown && state != nullptr && !state->pointerLocked ? 1 : 0);
}

// In device pixels, as full screen is drawn.
int screenWidth() {
    return static_cast<int>(std::lround(jsScreenWidth() * jsPixelRatio()));
}

int screenHeight() {
    return static_cast<int>(std::lround(jsScreenHeight() * jsPixelRatio()));
}

double pixelRatio() {
    return jsPixelRatio();
}

void reportNoWebGl2() {
    jsReportNoWebGl2();
}

// Full screen asked for before the user's first click or key (a start in full screen) waits
// for it, as full screen the browser took away does.
bool requestFullScreen() {
    constexpr int AWAITS_THE_USER = 2;
    const int asked = jsRequestFullScreen();
    if (asked == AWAITS_THE_USER && state != nullptr) {
        state->fullScreenTaken = true;
        reportActivation(*state);
    }
    return asked != 0;
}

// The change the browser then reports is the program's own.
void leaveFullScreen() {
    if (state != nullptr && state->fullScreen) {
        state->leavingFullScreen = true;
    }
    jsLeaveFullScreen();
}

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE adapterContext(WebBackend& backend) {
    if (backend.context == 0) {
        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.majorVersion = 2;
        attributes.minorVersion = 0;
        // The device draws into framebuffers of its own and only blits into the canvas.
        attributes.alpha = EM_FALSE;
        attributes.depth = EM_FALSE;
        attributes.stencil = EM_FALSE;
        attributes.antialias = EM_FALSE;
        attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
        backend.context = emscripten_webgl_create_context(CANVAS_TARGET, &attributes);
        if (backend.context <= 0) {
            backend.context = 0;
            return 0;
        }
        emscripten_webgl_make_context_current(backend.context);
        backend.anisotropyAvailable =
            emscripten_webgl_enable_extension(backend.context, "EXT_texture_filter_anisotropic");
    }
    emscripten_webgl_make_context_current(backend.context);
    return backend.context;
}

int keyLabel(BYTE scanCode, char* buffer, int size) {
    const char* code = browserCodeOfScanCode(scanCode);
    return code != nullptr ? jsKeyLabel(code, buffer, size) : 0;
}
