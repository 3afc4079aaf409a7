// SPDX-License-Identifier: Zlib
#include "x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

// A window may vanish between two requests (the program ends, a message box closes); the
// default handler would end the test process for that.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

// Reads the display number that Xvfb writes once it accepts connections.
std::string readDisplayNumber(int fd, std::chrono::milliseconds timeout) {
    std::string text;
    // One deadline covers the whole wait, so output that arrives in several pieces does not
    // restart the timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry = {fd, POLLIN, 0};
        // The time left is checked before poll sees it, because poll takes a negative timeout as a
        // wait without end.
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            throw std::runtime_error("Xvfb did not report a display within " +
                                     std::to_string(timeout.count()) + " ms");
        }
        char buffer[32];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        // A count of 0 is end of file, which comes once no process holds the pipe's write end any
        // more, so a server that dies early is noticed before the timeout.
        if (count <= 0) {
            throw std::runtime_error("Xvfb ended before it reported a display");
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text.substr(0, text.find('\n'));
}

// SDL writes titles as UTF-8, which XFetchName does not return.
std::optional<std::string> windowTitle(Display* display, Window window) {
    const Atom property = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length of 1024 is in units of 32 bits, so at most 4096 bytes of a title are read. A
    // window without the property leaves data null.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, utf8, &type, &format, &count,
                           &remaining, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::string title(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
}

// IsViewable means that the window and all its ancestors are mapped, so a mapped window inside an
// unmapped parent does not count.
bool isViewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// Searches depth first and stops at the first match, since a window manager may have put the
// program's window inside a frame of its own. The parent itself is not tested. A window that
// vanishes during the search makes its query fail and counts as having no match.
std::optional<Window> searchTree(Display* display, Window parent, const std::string& title) {
    Window root = 0;
    Window parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) == 0) {
        return std::nullopt;
    }
    std::optional<Window> found;
    for (unsigned int index = 0; index < count && !found; ++index) {
        const Window child = children[index];
        // A missing title is an empty optional, which equals no string, not even an empty one.
        if (windowTitle(display, child) == title && isViewable(display, child)) {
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
    unsigned long max = 0;
};

// For the mask 0xff00 the loop shifts 8 times, which gives shift 8 and max 255. A mask of 0 skips
// the loop and leaves max 0, which unpack checks for.
Channel channelOf(unsigned long mask) {
    Channel channel;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++channel.shift;
    }
    channel.max = mask;
    return channel;
}

// Scales a channel of any width to 0..255, rounding down: with 5 bits max is 31, so 31 becomes 255
// and 16 becomes 131. The early return avoids a division by zero.
std::uint8_t unpack(unsigned long pixel, const Channel& channel) {
    if (channel.max == 0) {
        return 0;
    }
    return static_cast<std::uint8_t>(((pixel >> channel.shift) & channel.max) * 255 / channel.max);
}

}  // namespace

struct XServer::Connection {
    Display* display = nullptr;
};

// Xvfb picks a free display number itself and writes it to descriptor 3, the pipe's write end, so
// the name is known only after that read and the connection has to come last.
XServer::XServer(int width, int height)
    : width_(width), height_(height), connection_(std::make_unique<Connection>()) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe for Xvfb");
    }
    SpawnOptions options;
    options.argv = {"Xvfb",      "-displayfd",
                    "3",         "-screen",
                    "0",         std::to_string(width) + "x" + std::to_string(height) + "x24",
                    "-nolisten", "tcp"};
    options.environment = environmentWith("DISPLAY", "");
    options.descriptor3 = pipeEnds[1];
    try {
        xvfb_ = std::make_unique<ChildProcess>(options);
        // This copy of the write end must be closed before the read, or the pipe would never
        // report end of file if Xvfb died.
        close(pipeEnds[1]);
        displayName_ = ":" + readDisplayNumber(pipeEnds[0], std::chrono::seconds(20));
        close(pipeEnds[0]);
    } catch (...) {
        close(pipeEnds[0]);
        throw;
    }
    // Xlib keeps one error handler for the whole process, so this covers every connection the test
    // opens.
    XSetErrorHandler(ignoreXError);
    connection_->display = XOpenDisplay(displayName_.c_str());
    if (connection_->display == nullptr) {
        throw std::runtime_error("cannot connect to the test's X server " + displayName_);
    }
}

XServer::~XServer() {
    // The connection closes before the server stops, because Xlib's default reaction to a lost
    // connection is to exit the process.
    if (connection_->display != nullptr) {
        XCloseDisplay(connection_->display);
    }
    // A clean end removes the server's lock file and socket.
    xvfb_->terminate();
}

std::optional<WindowId> XServer::findWindow(const std::string& title) const {
    Display* display = connection_->display;
    return searchTree(display, DefaultRootWindow(display), title);
}

std::optional<Rect> XServer::windowArea(WindowId window) const {
    Display* display = connection_->display;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return std::nullopt;
    }
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's own origin is translated to the root's coordinates instead.
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                               &child)) {
        return std::nullopt;
    }
    return Rect{rootX, rootY, attributes.width, attributes.height};
}

// Reads from the root window, so whatever covers the area is in the picture too. XGetImage fails
// for a rectangle that leaves the screen, hence the clamping: on a screen 1920 wide, x 1900 with
// width 100 gives 20 columns. An area wholly outside gives an empty image.
ScreenImage XServer::capture(const Rect& area) const {
    Display* display = connection_->display;
    const int left = std::clamp(area.x, 0, width_);
    const int top = std::clamp(area.y, 0, height_);
    const int right = std::clamp(area.x + area.width, 0, width_);
    const int bottom = std::clamp(area.y + area.height, 0, height_);
    if (right <= left || bottom <= top) {
        return {};
    }
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top,
                              static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr) {
        throw std::runtime_error("cannot read the screen's pixels in " + describe(area));
    }
    const Channel red = channelOf(image->red_mask);
    const Channel green = channelOf(image->green_mask);
    const Channel blue = channelOf(image->blue_mask);
    ScreenImage result(right - left, bottom - top);
    for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            result.set(x, y, {unpack(pixel, red), unpack(pixel, green), unpack(pixel, blue)});
        }
    }
    XDestroyImage(image);
    return result;
}

WindowId XServer::openPlainWindow(const std::string& title, const Rect& area) {
    Display* display = connection_->display;
    const Window window = XCreateSimpleWindow(
        display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
        static_cast<unsigned>(area.height), 0, BlackPixel(display, DefaultScreen(display)),
        WhitePixel(display, DefaultScreen(display)));
    XStoreName(display, window, title.c_str());
    XMapWindow(display, window);
    // Waits until the server has processed the requests, so the window exists there before its id
    // is returned.
    XSync(display, False);
    return window;
}
