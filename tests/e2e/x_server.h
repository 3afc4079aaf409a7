// SPDX-License-Identifier: Zlib
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "child_process.h"
#include "screen_image.h"

using WindowId = unsigned long;

// A private X server (Xvfb) for one test, and a connection to it for reading windows and
// pixels. Each test has its own, so focus, input and screenshots are never shared with a test
// running beside it.
class XServer {
  public:
    XServer(int width, int height);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& displayName() const { return displayName_; }

    // A mapped window whose title is exactly title, searched through the whole tree.
    std::optional<WindowId> findWindow(const std::string& title) const;
    // The window's inside area in root coordinates, or nothing when it is gone.
    std::optional<Rect> windowArea(WindowId window) const;
    // The pixels shown in the area, clipped to the screen.
    ScreenImage capture(const Rect& area) const;
    // A plain mapped window of the harness's own, for taking the focus away.
    WindowId openPlainWindow(const std::string& title, const Rect& area);

  private:
    int width_;
    int height_;
    std::string displayName_;
    std::unique_ptr<ChildProcess> xvfb_;
    struct Connection;
    std::unique_ptr<Connection> connection_;
};
