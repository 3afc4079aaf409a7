// SPDX-License-Identifier: Zlib
#pragma once

// A connection to an X display for reading its windows and pixels, and X input sent to it
// through xdotool.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picture.h"

using WindowId = unsigned long;

class XDisplay {
  public:
    // name is ":N"; empty names the display in DISPLAY. Throws when it cannot connect.
    explicit XDisplay(const std::string& name = "");
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    const std::string& name() const { return name_; }
    int width() const;
    int height() const;

    // A mapped window whose title is exactly title, searched through the whole tree.
    std::optional<WindowId> findWindow(const std::string& title) const;
    // Whether the window and all its ancestors are mapped.
    bool isViewable(WindowId window) const;
    // The window's inside area in root coordinates, or nothing when it is gone.
    std::optional<Rect> windowArea(WindowId window) const;
    // The pixels shown in the area, clipped to the screen.
    Picture capture(const Rect& area) const;
    // The colour shown at a point of the screen as 0xRRGGBB, or -1 outside it.
    long pixel(int x, int y) const;
    // A plain mapped window of the test's own, for taking the focus away.
    WindowId openPlainWindow(const std::string& title, const Rect& area);

    // Counts the frames shown in the window from now on: each draw request that reaches it
    // (a presented frame, even one of the same pixels) is one, through the X DAMAGE extension.
    // One window at a time; throws when the server lacks the extension.
    void countFramesOf(WindowId window);
    // The frames shown since countFramesOf.
    long framesShown();

  private:
    std::string name_;
    long framesShown_ = 0;
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

// Runs xdotool with the arguments on the display, without a shell.
::testing::AssertionResult xdotool(const std::string& display,
                                   const std::vector<std::string>& arguments);
