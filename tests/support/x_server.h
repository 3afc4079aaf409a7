// SPDX-License-Identifier: Zlib
#pragma once

#include <memory>
#include <string>

#include "child_process.h"
#include "x_display.h"

// A private X server (Xvfb) for one test, with a connection to it. Each test has its own, so
// focus, input and screenshots are never shared with a test running beside it.
class XServer {
  public:
    XServer(int width, int height);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& displayName() const { return display_->name(); }
    XDisplay& display() { return *display_; }
    const XDisplay& display() const { return *display_; }

  private:
    std::unique_ptr<ChildProcess> xvfb_;
    std::unique_ptr<XDisplay> display_;
};
