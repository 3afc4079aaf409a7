// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/scripted/script.h"

// Runs after the singletons' destructors, having been registered before they were built.
static void printTeardown() {
    std::string lines;
    for (const std::string& call : script().calls) {
        lines += call + " ";
    }
    // EXPECT_EXIT matches its pattern against the child's standard error, so the log goes there,
    // with a space after each call as the pattern expects.
    std::fprintf(stderr, "%slive:%zu\n", lines.c_str(), script().liveObjects().size());
}

// Statics are destroyed in reverse order of construction, so using the keyboard first makes the
// mouse go first. Clearing the log before the exit leaves only the teardown in it.
TEST(InputSingletonsExitTest, MouseIsDestroyedBeforeTheKeyboardAndBothReleaseEverything) {
    EXPECT_EXIT(
        {
            script().windowExists = true;
            std::atexit(printTeardown);
            Keyboard::instance().update();
            Mouse::instance().update();
            script().calls.clear();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^mouse\\.Unacquire\\(\\) mouse\\.Release\\(\\) directInput2\\.Release\\(\\) "
        "keyboard\\.Unacquire\\(\\) keyboard\\.Release\\(\\) directInput1\\.Release\\(\\) "
        "live:0\n$");
}
