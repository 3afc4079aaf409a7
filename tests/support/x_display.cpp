// SPDX-License-Identifier: Zlib
#include "x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "child_process.h"

namespace {

// A window may vanish between two requests (the program ends, a message box closes); the
// default handler would end the test process for that.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

// SDL writes titles as UTF-8 in _NET_WM_NAME, which XFetchName does not return; plain X
// windows have only WM_NAME.
std::optional<std::string> windowTitle(Display* display, Window window) {
    const Atom property = XInternAtom(display, "_NET_WM_NAME", False);
    // With False the atom is made if the server does not know it yet, so the request below has a
    // valid type to ask for.
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length counts units of 32 bits, so up to 4096 bytes of title are read. A window without
    // the property still gives Success, but with null data, and falls through to WM_NAME.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, utf8, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr) {
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        std::string title(name);
        XFree(name);
        return title;
    }
    return std::nullopt;
}

// IsViewable means that the window and all its ancestors are mapped. The status is tested first
// because attributes is not filled in when the window is gone.
bool viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// Searches depth first below parent, without testing parent itself. Going down the whole tree
// matters because a window manager may put a program's window inside a frame of its own.
std::optional<Window> searchTree(Display* display, Window parent, const std::string& title) {
    Window root = 0;
    Window parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Fails when the window vanished in the meantime; the caller then goes on with the next
    // sibling.
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) == 0) {
        return std::nullopt;
    }
    std::optional<Window> found;
    for (unsigned int index = 0; index < count && !found; ++index) {
        const Window child = children[index];
        // A window without a title gives nullopt, which equals no string. A window with the right
        // title that is not viewable is passed over, but its children are still searched.
        if (windowTitle(display, child) == title && viewable(display, child)) {
            found = child;
        } else {
            found = searchTree(display, child, title);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// The position of a mask's lowest bit and its width, for unpacking a pixel.
struct Channel {
    int shift = 0;
    // The mask moved down to bit 0, which is also the channel's greatest value.
    unsigned long max = 0;
};

// For the mask 0xF800 the shift is 11 and max is 0x1F. A mask of 0 has no lowest bit, so the loop
// tests for it to come to an end.
Channel channelOf(unsigned long mask) {
    Channel channel;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++channel.shift;
    }
    channel.max = mask;
    return channel;
}

// Scales the channel to 0..255 whatever its width: of 5 bits, 31 gives 255 and 16 gives 16 * 255 /
// 31 = 131. A mask of 0 gives 0 instead of a division by zero.
std::uint8_t unpack(unsigned long pixel, const Channel& channel) {
    if (channel.max == 0) {
        return 0;
    }
    return static_cast<std::uint8_t>(((pixel >> channel.shift) & channel.max) * 255 / channel.max);
}

}  // namespace

// The Xlib state behind XDisplay. damage stays 0 until countFramesOf makes one, and
// damageEventBase means nothing before that.
struct XDisplay::Connection {
    Display* display = nullptr;
    int damageEventBase = 0;
    Damage damage = 0;
};

XDisplay::XDisplay(const std::string& name) : connection_(std::make_unique<Connection>()) {
    const char* fromEnvironment = std::getenv("DISPLAY");
    // A name passed in wins over DISPLAY; an empty one falls back to it.
    name_ = !name.empty() ? name : fromEnvironment != nullptr ? fromEnvironment : "";
    if (name_.empty()) {
        throw std::runtime_error(
            "no X display: DISPLAY is not set (scripts/test starts an Xvfb for these tests)");
    }
    // Xlib keeps one error handler for the whole process, so this also holds for its other X
    // connections.
    XSetErrorHandler(ignoreXError);
    connection_->display = XOpenDisplay(name_.c_str());
    if (connection_->display == nullptr) {
        throw std::runtime_error("cannot connect to the X display " + name_);
    }
}

XDisplay::~XDisplay() {
    // The damage object is destroyed through the connection, so this has to come before closing
    // it.
    if (connection_->damage != 0) {
        XDamageDestroy(connection_->display, connection_->damage);
    }
    if (connection_->display != nullptr) {
        XCloseDisplay(connection_->display);
    }
}

// Taken from what Xlib stored on connecting, without a request to the server.
int XDisplay::width() const {
    return DisplayWidth(connection_->display, DefaultScreen(connection_->display));
}

int XDisplay::height() const {
    return DisplayHeight(connection_->display, DefaultScreen(connection_->display));
}

std::optional<WindowId> XDisplay::findWindow(const std::string& title) const {
    Display* display = connection_->display;
    return searchTree(display, DefaultRootWindow(display), title);
}

// Gives the inside of the window, without its border, in screen coordinates, or nullopt when the
// window is gone.
std::optional<Rect> XDisplay::windowArea(WindowId window) const {
    Display* display = connection_->display;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return std::nullopt;
    }
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // The x and y in attributes are relative to the parent, which may be a window manager's frame,
    // so the window's own corner is translated to the root instead.
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                               &child)) {
        return std::nullopt;
    }
    return Rect{rootX, rootY, attributes.width, attributes.height};
}

Picture XDisplay::capture(const Rect& area) const {
    Display* display = connection_->display;
    // XGetImage fails for a rectangle that reaches beyond the root window, so the area is cut to
    // the screen. An area from x = -10 with a width of 50 gives a picture 40 wide, whose column 0
    // is the screen's column 0. An area wholly outside gives an empty picture.
    const int left = std::clamp(area.x, 0, width());
    const int top = std::clamp(area.y, 0, height());
    const int right = std::clamp(area.x + area.width, 0, width());
    const int bottom = std::clamp(area.y + area.height, 0, height());
    if (right <= left || bottom <= top) {
        return {};
    }
    // Reads the root window, so the picture shows the screen as it is, with whatever covers a
    // window there.
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top,
                              static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr) {
        throw std::runtime_error("cannot read the screen's pixels in " + describe(area));
    }
    // The masks come from the image, so the unpacking follows the display's pixel layout instead
    // of assuming 8 bits a channel.
    const Channel red = channelOf(image->red_mask);
    const Channel green = channelOf(image->green_mask);
    const Channel blue = channelOf(image->blue_mask);
    Picture result(right - left, bottom - top);
    for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            result.set(x, y, {unpack(pixel, red), unpack(pixel, green), unpack(pixel, blue)});
        }
    }
    XDestroyImage(image);
    return result;
}

WindowId XDisplay::openPlainWindow(const std::string& title, const Rect& area) {
    Display* display = connection_->display;
    const Window window = XCreateSimpleWindow(
        display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
        static_cast<unsigned>(area.height), 0, BlackPixel(display, DefaultScreen(display)),
        WhitePixel(display, DefaultScreen(display)));
    // XStoreName sets only WM_NAME, so findWindow gets this title through the fallback in
    // windowTitle.
    XStoreName(display, window, title.c_str());
    XMapWindow(display, window);
    // Sends the buffered requests and waits until the server has handled them. The window belongs
    // to this connection and goes away when the destructor closes it.
    XSync(display, False);
    return window;
}

bool XDisplay::isViewable(WindowId window) const {
    return viewable(connection_->display, window);
}

// Packs the colour as 0xRRGGBB, so red 18, green 52, blue 86 gives 0x123456. A point off the
// screen gives -1, which no colour can equal, as black is 0.
long XDisplay::pixel(int x, int y) const {
    const Picture picture = capture({x, y, 1, 1});
    if (picture.width() != 1 || picture.height() != 1) {
        return -1;
    }
    const Rgb colour = picture.at(0, 0);
    return (long{colour.r} << 16) | (long{colour.g} << 8) | colour.b;
}

::testing::AssertionResult xdotool(const std::string& display,
                                   const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // An empty display leaves the environment as it is, so xdotool then uses the DISPLAY already
    // set.
    const ExitStatus status =
        runTool(argv, display.empty() ? currentEnvironment() : environmentWith("DISPLAY", display));
    if (status.succeeded()) {
        return ::testing::AssertionSuccess();
    }
    std::string command;
    for (const std::string& argument : argv) {
        command += (command.empty() ? "" : " ") + argument;
    }
    return ::testing::AssertionFailure() << command << " failed with " << describe(status);
}

void XDisplay::countFramesOf(WindowId window) {
    Display* display = connection_->display;
    int errorBase = 0;
    // Also fetches the event base that framesShown needs to recognise damage events, and must come
    // before the extension's other calls.
    if (!XDamageQueryExtension(display, &connection_->damageEventBase, &errorBase)) {
        throw std::runtime_error("the X server " + name_ + " has no DAMAGE extension");
    }
    // Only one window is counted at a time; a new call replaces the one before and starts again
    // from 0.
    if (connection_->damage != 0) {
        XDamageDestroy(display, connection_->damage);
    }
    // Raw rectangles: an event for every request that draws, however often the same area.
    connection_->damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);
    framesShown_ = 0;
}

// Returns the total since countFramesOf, not the number since the last call.
long XDisplay::framesShown() {
    Display* display = connection_->display;
    // Once the server has answered, the events of all drawing it handled before are in the queue,
    // so the loop can drain them without blocking. Events of other kinds on this connection are
    // dropped.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == connection_->damageEventBase + XDamageNotify) {
            // One draw request may damage several rectangles; the last one says no more follow.
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            // A request reported as three rectangles arrives with more set, set and clear, and
            // adds 1.
            framesShown_ += damage.more ? 0 : 1;
        }
    }
    return framesShown_;
}
