// SPDX-License-Identifier: Zlib
#include "platform/scripted/script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

// Checks that the scripted Windows and Direct3D calls fail on request, deliver window messages and
// count references. The window tests share this list, which recordingProc fills in the order
// messages arrive. It is not emptied when a test starts, so the exact sequences below hold only if
// each test has a process of its own.
std::vector<UINT> received;

LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back(message);
    // Default handling of WM_CLOSE destroys the window, which is where the WM_DESTROY after it
    // comes from.
    return message == WM_CLOSE ? DefWindowProcA(window, message, wParam, lParam) : 0;
}

HWND createTestWindow() {
    WNDCLASSEXA windowClass = {};
    windowClass.lpfnWndProc = recordingProc;
    windowClass.lpszClassName = "test";
    RegisterClassExA(&windowClass);
    return CreateWindowExA(0, "test", "caption", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr,
                           scriptedInstance(), nullptr);
}

}  // namespace

TEST(ScriptedResults, LineKeyIsTakenBeforeNameKeyAndEachOnlyOnce) {
    script().fail("D3DXCreateTextureFromFileA(null, b.jpg)", E_OUTOFMEMORY);
    script().fail("D3DXCreateTextureFromFileA", E_FAIL);
    IDirect3DTexture9* texture = nullptr;

    EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, "b.jpg", &texture), E_OUTOFMEMORY);
    // The more specific key was used up by the first call, so the plain name now answers; with
    // both spent, the third call succeeds.
    EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, "b.jpg", &texture), E_FAIL);
    EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, "b.jpg", &texture), S_OK);
    texture->Release();
    EXPECT_TRUE(script().liveObjects().empty());
}

TEST(ScriptedWindow, ReceivesMessagesDuringCreationAndClosesThroughDefaultHandling) {
    HWND window = createTestWindow();
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_CLOSE, 0, 0);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }
    EXPECT_THAT(received, ElementsAre(WM_CREATE, WM_CLOSE, WM_DESTROY));
    EXPECT_FALSE(script().windowExists);
}

TEST(ScriptedWindow, ResizingDeliversTheNewClientSizeBeforeReturning) {
    HWND window = createTestWindow();
    // Creation has already recorded WM_CREATE, which would spoil the exact match below.
    received.clear();
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 206, 329, SWP_SHOWWINDOW);
    EXPECT_THAT(received, ElementsAre(WM_SIZE));
    // The window's outer size is 206 x 329; the frame takes 6 from the width and 29 from the
    // height.
    EXPECT_EQ(script().clientRect.right, 200);
    EXPECT_EQ(script().clientRect.bottom, 300);
    EXPECT_TRUE(script().topmost);
}

TEST(ScriptedWindow, WaitMessageNeverBlocks) {
    WaitMessage();
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
}

TEST(ScriptedObjects, ReleaseLogsAndLastReleaseFreesTheObject) {
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    // The count goes from 1 to 2, so the first Release must leave the object alive and the second
    // must free it.
    direct3d->AddRef();
    direct3d->Release();
    EXPECT_THAT(script().liveObjects(), ElementsAre("direct3d"));
    direct3d->Release();
    EXPECT_TRUE(script().liveObjects().empty());
    EXPECT_THAT(script().callsStartingWith("direct3d."),
                ElementsAre("direct3d.Release()", "direct3d.Release()"));
}
