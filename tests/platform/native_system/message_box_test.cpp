// SPDX-License-Identifier: Zlib
// A start-up error box waits for its button; an interrupt from the terminal or a request to
// terminate must still end the program, box and all.

#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <memory>
#include <string>

#include "child_process.h"
#include "platform/window.h"
#include "waiting.h"
#include "x_display.h"

namespace {

constexpr const char* BOX_CAPTION = "Vantorel signal test";

// The backend runs (SDL's signal handlers with it) and the box waits.
int showBox() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = 48;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "D3D9WindowClass";
    if (RegisterClassExA(&windowClass) == 0) {
        return 2;
    }
    MessageBoxA(nullptr, "Application initialization failed!", BOX_CAPTION, MB_OK | MB_ICONERROR);
    return 0;
}

}  // namespace

TEST(ErrorBox, AnInterruptOrATerminationEndsTheProgramWhileTheBoxWaits) {
    const XDisplay x;
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        // In a process group of its own, as a program started from a shell is.
        SpawnOptions options;
        options.environment = currentEnvironment();
        options.inheritOutput = true;
        options.ownProcessGroup = true;
        ChildProcess program(options, showBox);
        EXPECT_TRUE(waitFor("the box", [&] { return x.findWindow(BOX_CAPTION).has_value(); }));
        // To the whole group, as a terminal sends Ctrl+C: the program and the box's process.
        program.signal(signal);
        const std::optional<ExitStatus> status = program.waitForExit(WAIT_GUARD);
        ASSERT_TRUE(status) << "the program still waited for its box " << WAIT_GUARD.count()
                            << " s after the signal";
        EXPECT_TRUE(!status->exited && status->signal == signal) << describe(*status);
    }
}
