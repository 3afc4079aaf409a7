// SPDX-License-Identifier: Zlib
#pragma once

// Ways to run the program against the scripted backend: the whole of WinMain with frames
// driven from the empty queue, or its start-up alone for tests that call into the shell.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/scripted/script.h"

inline int runWinMain() {
    return WinMain(scriptedInstance(), nullptr, "", SW_SHOWDEFAULT);
}

// Runs the program with its window active from the start. beforeFrame(n) runs just before
// frame n (from 1); after the last frame the window is closed as the system's close command
// closes it.
inline int runFrames(
    int frames, const std::function<void(int)>& beforeFrame = [](int) {}) {
    script().post(WM_ACTIVATE, WA_ACTIVE);
    script().onQueueEmpty = [frames, beforeFrame](int frame) {
        if (frame <= frames) {
            beforeFrame(frame);
        } else {
            script().post(WM_CLOSE);
        }
    };
    return runWinMain();
}

// The objects released, in order, by name.
inline std::vector<std::string> releasedObjects() {
    std::vector<std::string> released;
    const std::string suffix = ".Release()";
    for (const std::string& call : script().calls) {
        if (call.ends_with(suffix)) {
            released.push_back(call.substr(0, call.size() - suffix.size()));
        }
    }
    return released;
}

inline int countCalls(const std::string& call) {
    int count = 0;
    for (const std::string& line : script().calls) {
        count += line == call ? 1 : 0;
    }
    return count;
}

// The program as WinMain leaves it just before the message loop: class, window, device and
// scene, with the log starting afterwards.
class StartedProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(startProgram(scriptedInstance(), SW_SHOWDEFAULT));
        script().calls.clear();
    }
};
