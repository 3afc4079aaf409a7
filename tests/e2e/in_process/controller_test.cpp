// SPDX-License-Identifier: Zlib
// The real program on the native backend in this process, on an X server of its own, so that
// a virtual controller plugged in here reaches it through SDL: the controller walks the
// camera, switches its behaviour, and is dropped again when pulled out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/app.h"
#include "camera/camera.h"
#include "input/gamepad.h"
#include "platform/files.h"
#include "platform/native_system/virtual_controller.h"
#include "waiting.h"
#include "x_server.h"

namespace {

// Runs the program's passes, as its message loop does, until done() holds.
::testing::AssertionResult runUntil(const std::string& what, const std::function<bool()>& done) {
    return waitFor(what, [&done] {
        int exitStatus = 0;
        if (dispatchMessages(exitStatus) && windowActive) {
            runFrame();
        }
        return done();
    });
}

class ProgramWithController : public ::testing::Test {
  protected:
    void SetUp() override {
        // No other test's window can take the focus there, without which SDL hands the
        // controller's input to nobody.
        x_ = std::make_unique<XServer>(1920, 1080);
        setenv("DISPLAY", x_->displayName().c_str(), 1);
        setDataFolder(VANTOREL_ASSETS);
        ASSERT_TRUE(startProgram(GetModuleHandleA(nullptr), SW_SHOWNORMAL));
        ASSERT_TRUE(runUntil("the window's activation", [] { return windowActive; }));
    }
    void TearDown() override { shutDownProgram(GetModuleHandleA(nullptr)); }

    std::unique_ptr<XServer> x_;
};

}  // namespace

TEST_F(ProgramWithController, AVirtualControllerSteersTheCamera) {
    ::testing::internal::CaptureStderr();
    VirtualController controller;
    ASSERT_TRUE(
        runUntil("the controller's arrival", [] { return Gamepad::instance().connected(); }));

    controller.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    ASSERT_TRUE(runUntil("a walk forward", [] { return camera.getPosition().z > 0.5f; }));
    EXPECT_EQ(camera.getPosition().x, 0.0f);
    controller.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);

    controller.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    ASSERT_TRUE(runUntil("a look to the right", [] { return camera.getZAxis().x > 0.5f; }));
    controller.axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);

    controller.button(SDL_CONTROLLER_BUTTON_A, true);
    ASSERT_TRUE(runUntil("the switch to flight", [] { return camera.getBehavior() == Flight; }));

    controller.pullOut();
    ASSERT_TRUE(
        runUntil("the controller's leaving", [] { return !Gamepad::instance().connected(); }));
    EXPECT_EQ(camera.getBehavior(), Flight);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}
