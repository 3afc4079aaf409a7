// SPDX-License-Identifier: Zlib
#include "input/keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/scripted/script.h"

// Runs the shared Keyboard against a scripted platform that records calls as text, and checks how
// it creates its device, reads it and recovers from failures. A test sets up keys with pressKey
// and releaseKey and failures with script().fail, runs keyboard.update() once per frame, then
// looks at the recorded calls or at what keyDown and keyPressed answer. The tests share one
// Keyboard instance and count on their first update creating the device, so nothing of an earlier
// test may remain in it.
class KeyboardTest : public ::testing::Test {
  protected:
    // The foreground window is the program's own while frames run.
    void SetUp() override { script().windowExists = true; }

    Keyboard& keyboard = Keyboard::instance();
};

// Matches whole recorded lines, arguments included, so "keyboard.Acquire()" does not also count
// "keyboard.Unacquire()".
static int countOf(const std::string& call) {
    const std::vector<std::string>& calls = script().calls;
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

TEST_F(KeyboardTest, FirstUpdateCreatesTheSharedForegroundKeyboardAndReadsIt) {
    keyboard.update();
    // The order counts as much as the calls: DirectInput wants the data format and the cooperative
    // level set before Acquire, and reads state only from an acquired device. The level 0x6 is the
    // nonexclusive flag 2 plus the foreground flag 4, and the 256 bytes are one per key code.
    const std::vector<std::string> expected = {
        "GetModuleHandleA(null)",
        "GetForegroundWindow()",
        "DirectInput8Create(instance, 0x800, IID_IDirectInput8A, null)",
        "directInput1.CreateDevice(GUID_SysKeyboard, null)",
        "keyboard.SetDataFormat(c_dfDIKeyboard)",
        "keyboard.SetCooperativeLevel(window, 0x6)",
        "keyboard.Acquire()",
        "keyboard.GetDeviceState(256)"};
    EXPECT_EQ(script().calls, expected);
}

TEST_F(KeyboardTest, KeyHeldAtCreationIsPressedOnTheFirstReadAndDownWhileHeld) {
    // Held before the device exists. With no earlier snapshot to compare with, the first read has
    // to count the key as newly pressed.
    pressKey(DIK_W);
    keyboard.update();
    EXPECT_TRUE(keyboard.keyPressed(DIK_W));
    EXPECT_TRUE(keyboard.keyDown(DIK_W));
    // Frame 1 was the update above. From here the key is down in two reads running, so it is held
    // but no longer a press.
    for (int frame = 2; frame <= 3; ++frame) {
        keyboard.update();
        EXPECT_FALSE(keyboard.keyPressed(DIK_W)) << "frame " << frame;
        EXPECT_TRUE(keyboard.keyDown(DIK_W)) << "frame " << frame;
    }
    EXPECT_FALSE(keyboard.keyDown(DIK_S));

    releaseKey(DIK_W);
    // This read has to see the key up. Without it the reads around it would both show W down, and
    // the second press would go unnoticed.
    keyboard.update();
    EXPECT_FALSE(keyboard.keyDown(DIK_W));
    pressKey(DIK_W);
    keyboard.update();
    EXPECT_TRUE(keyboard.keyPressed(DIK_W));
}

// The call is the start of a recorded line without its arguments. It tells the script what to fail
// and also finds that line in the record.
struct CreationFailure {
    const char* call;
    std::vector<std::string> teardown;  // what the update gives back after the failure
};

// GoogleTest finds this by argument-dependent lookup and prints the failing call's name instead of
// the bytes of the struct.
void PrintTo(const CreationFailure& failure, std::ostream* out) {
    *out << failure.call;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one from KeyboardTest.
class KeyboardCreationFailureTest : public KeyboardTest,
                                    public ::testing::WithParamInterface<CreationFailure> {};

TEST_P(KeyboardCreationFailureTest, ReleasesWhatWasObtainedAndTriesAgainNextUpdate) {
    const CreationFailure& failure = GetParam();
    // The failure must be used up by the first update, since the second one is expected to get
    // through.
    script().fail(failure.call);
    pressKey(DIK_W);

    keyboard.update();
    const std::vector<std::string>& calls = script().calls;
    // Recorded lines carry arguments, so the name is compared as a prefix: rfind from position 0
    // can match nowhere but at the start.
    const auto failed = std::find_if(calls.begin(), calls.end(), [&](const std::string& line) {
        return line.rfind(failure.call, 0) == 0;
    });
    // Fatal, because the next line steps past this iterator, which is not allowed at the end.
    ASSERT_NE(failed, calls.end());
    // Comparing the whole rest of the record also shows that no later creation step and no read
    // followed the failure.
    EXPECT_EQ(std::vector<std::string>(failed + 1, calls.end()), failure.teardown);
    EXPECT_TRUE(script().liveObjects().empty());
    EXPECT_FALSE(keyboard.keyDown(DIK_W));

    script().calls.clear();
    keyboard.update();
    // Starting at the module handle again means that creation begins from the top instead of
    // resuming at the step that failed.
    EXPECT_EQ(script().calls.front(), "GetModuleHandleA(null)");
    EXPECT_EQ(script().calls.back(), "keyboard.GetDeviceState(256)");
    // The failed update took no snapshot, so W still counts as new here although it was held all
    // along.
    EXPECT_TRUE(keyboard.keyPressed(DIK_W));
}

// The device goes before the interface that created it. Unacquire is expected even where Acquire
// failed or was not reached.
static const std::vector<std::string> RELEASE_BOTH = {"keyboard.Unacquire()", "keyboard.Release()",
                                                      "directInput1.Release()"};

// What has to be given back grows with the step: nothing, then the interface alone, then the
// device as well.
INSTANTIATE_TEST_SUITE_P(
    EachStep, KeyboardCreationFailureTest,
    ::testing::Values(CreationFailure{"DirectInput8Create", {}},
                      CreationFailure{"directInput1.CreateDevice", {"directInput1.Release()"}},
                      CreationFailure{"keyboard.SetDataFormat", RELEASE_BOTH},
                      CreationFailure{"keyboard.SetCooperativeLevel", RELEASE_BOTH},
                      CreationFailure{"keyboard.Acquire", RELEASE_BOTH}));

class KeyboardLostTest : public KeyboardTest, public ::testing::WithParamInterface<HRESULT> {};

TEST_P(KeyboardLostTest, LostDeviceIsAcquiredAgainAndReadWithinTheSameUpdate) {
    // Creates the device first, so that the failure below meets an acquired keyboard, and the
    // cleared record holds the second update alone.
    keyboard.update();
    script().calls.clear();
    script().fail("keyboard.GetDeviceState", GetParam());
    pressKey(DIK_SPACE);

    keyboard.update();
    const std::vector<std::string> expected = {"keyboard.GetDeviceState(256)", "keyboard.Acquire()",
                                               "keyboard.GetDeviceState(256)"};
    EXPECT_EQ(script().calls, expected);
    EXPECT_TRUE(keyboard.keyPressed(DIK_SPACE));
}

INSTANTIATE_TEST_SUITE_P(BothResults, KeyboardLostTest,
                         ::testing::Values(DIERR_NOTACQUIRED, DIERR_INPUTLOST),
                         [](const ::testing::TestParamInfo<HRESULT>& param) {
                             // The names must differ within the suite. Another result added to the
                             // values would also be called InputLost and clash.
                             return param.param == DIERR_NOTACQUIRED ? "NotAcquired" : "InputLost";
                         });

TEST_F(KeyboardTest, ReadThatKeepsFailingEndsTheUpdateAfterAFewReads) {
    keyboard.update();
    script().calls.clear();
    // Far more failures than the update may use up, so it has to stop by its own limit. E_FAIL
    // does not mean a lost device, hence no Acquire is expected.
    script().fail("keyboard.GetDeviceState", E_FAIL, 100);

    keyboard.update();
    const int reads = countOf("keyboard.GetDeviceState(256)");
    // At least one retry and an upper bound, which leaves the exact number of attempts open.
    EXPECT_GE(reads, 2);
    EXPECT_LE(reads, 8);
    EXPECT_EQ(countOf("keyboard.Acquire()"), 0);
}

// A frame without a snapshot keeps the last one: a key released in the frame before must not
// come back as a new press from the older snapshot.
TEST_F(KeyboardTest, FrameWithoutASnapshotKeepsTheLastOneAndReportsNoPress) {
    // After the two updates the older snapshot holds H and the newer one W. Swapping them without
    // a fresh read would bring H back.
    pressKey(DIK_H);
    keyboard.update();
    releaseKey(DIK_H);
    pressKey(DIK_W);
    keyboard.update();
    ASSERT_TRUE(keyboard.keyPressed(DIK_W));

    script().fail("keyboard.GetDeviceState", DIERR_INPUTLOST);
    // With the read lost and the new Acquire refused, this update ends without a snapshot.
    script().fail("keyboard.Acquire", DIERR_OTHERAPPHASPRIO);
    keyboard.update();
    EXPECT_FALSE(keyboard.keyDown(DIK_H));
    EXPECT_TRUE(keyboard.keyDown(DIK_W));
    EXPECT_FALSE(keyboard.keyPressed(DIK_H));
    EXPECT_FALSE(keyboard.keyPressed(DIK_W));

    // Reading works again, and W is down both in the kept snapshot and in the new one, so it is
    // still no press.
    keyboard.update();
    EXPECT_FALSE(keyboard.keyPressed(DIK_H));
    EXPECT_FALSE(keyboard.keyPressed(DIK_W));
    EXPECT_TRUE(keyboard.keyDown(DIK_W));
}
