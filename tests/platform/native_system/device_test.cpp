// SPDX-License-Identifier: Zlib
// The Direct3D object and device on Mesa under a real X display: what they report against
// what GL says, frames read back from the screen, resets, full screen, and the conventions.

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "native_window.h"
#include "platform/d3dx.h"
#include "platform/direct3d.h"
#include "platform/native/device.h"

// Asks GL itself, as an independent check on the Direct3D object's answers. It needs a current
// context. GL gives the number of sample counts first and then the list, and a format with none
// yields an empty list and so false.
static bool glOffersSamples(GLenum format, GLint samples) {
    GLint count = 0;
    glGetInternalformativ(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &count);
    // A negative count would turn into a huge size when cast, hence the floor of 0.
    std::vector<GLint> counts(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0) {
        glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, count, counts.data());
    }
    return std::find(counts.begin(), counts.end(), samples) != counts.end();
}

// Makes the Direct3D object and the presentation parameters in SetUp but leaves the device to the
// test, which calls createDevice with the sample count it needs. The parameters are shared:
// creating or resetting the device writes the back buffer's real size into them, and tests change
// them and pass them to Reset.
class ScreenDeviceTest : public ShownWindowTest {
  protected:
    void SetUp() override {
        ShownWindowTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // looked for here before its window is used.
        ASSERT_FALSE(HasFatalFailure());
        direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3d, nullptr);
        D3DDISPLAYMODE mode;
        ASSERT_EQ(direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
        EXPECT_EQ(mode.Width, static_cast<UINT>(screenWidth));
        EXPECT_EQ(mode.Height, static_cast<UINT>(screenHeight));
        parameters.BackBufferFormat = mode.Format;
        parameters.BackBufferCount = 1;
        // Direct3D 9 allows multisampling with this swap effect and no other, and several tests
        // ask for 4 samples.
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.hDeviceWindow = window;
        parameters.Windowed = TRUE;
        parameters.EnableAutoDepthStencil = TRUE;
        parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        parameters.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
        // Present need not wait for the display's refresh.
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    }

    void TearDown() override {
        // gtest calls TearDown even after SetUp failed, so either pointer may still be null. The
        // device goes before the object that made it, and both go before the base class takes the
        // window away.
        if (device != nullptr) {
            device->Release();
        }
        if (direct3d != nullptr) {
            direct3d->Release();
        }
        ShownWindowTest::TearDown();
    }

    void createDevice(D3DMULTISAMPLE_TYPE samples) {
        // The back buffer's sides are still 0 unless a test has set them, which asks for the
        // window's client size. A failed assertion here leaves this helper but not the test that
        // called it.
        parameters.MultiSampleType = samples;
        ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                                         &parameters, &device),
                  D3D_OK);
    }

    // Clears the back buffer with colour, presents it and waits for the screen to show it at
    // (x, y).
    ::testing::AssertionResult presents(D3DCOLOR color, int x, int y) {
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0),
                  D3D_OK);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        // The screen has no alpha, so the top byte is dropped: 0xFF3366CC is awaited as 3366CC.
        const long wanted = static_cast<long>(color & 0xFFFFFF);
        // No wanted colour is negative, so this cannot pass for a match before the first read.
        long seen = -1;
        char what[64];
        std::snprintf(what, sizeof what, "%06lX at (%d, %d)", wanted, x, y);
        // The X server shows a frame some time after Present returns, so one read could be too
        // early. The callback returns an empty string once the pixel matches and otherwise the
        // colour it saw, for the failure message.
        return waitUntil(what, [&] {
            seen = screenPixel(x, y);
            char shown[16];
            std::snprintf(shown, sizeof shown, "%06lX", seen);
            return seen == wanted ? std::string() : std::string(shown);
        });
    }

    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS parameters = {};
};

TEST_F(ScreenDeviceTest, MultisampleAnswersAreWhatGlReportsForBothFormats) {
    createDevice(D3DMULTISAMPLE_NONE);
    for (DWORD samples = 2; samples <= 16; ++samples) {
        // From 2 to 16 the enumeration's values are the sample counts themselves, so the loop
        // counter converts directly.
        const auto type = static_cast<D3DMULTISAMPLE_TYPE>(samples);
        for (const auto& [format, glFormat] :
             {std::pair{D3DFMT_X8R8G8B8, GLenum{GL_RGBA8}},
              std::pair{D3DFMT_D24S8, GLenum{GL_DEPTH24_STENCIL8}}}) {
            // Neither expected answer is 99, so the check below also shows that the call writes
            // the level count when it refuses: 1 if offered, 0 if not.
            DWORD levels = 99;
            const HRESULT result = direct3d->CheckDeviceMultiSampleType(
                D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, TRUE, type, &levels);
            const bool offered = glOffersSamples(glFormat, static_cast<GLint>(samples));
            EXPECT_EQ(SUCCEEDED(result), offered) << samples << " samples, format " << format;
            EXPECT_EQ(levels, offered ? 1u : 0u);
        }
    }
    // L8 is refused even without multisampling, and a null level pointer is accepted.
    EXPECT_EQ(direct3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_L8,
                                                   TRUE, D3DMULTISAMPLE_NONE, nullptr),
              D3DERR_NOTAVAILABLE);
}

// The Direct3D object reads what GL offers from a context on the window, which its first
// device then draws with: the object leaves no context current, and a second device has a
// context of its own, which it takes with it when it goes.
TEST_F(ScreenDeviceTest, TheFirstDeviceDrawsWithTheContextTheObjectReadFromAndNoOtherDoes) {
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    createDevice(D3DMULTISAMPLE_NONE);
    // Creating the device made its context current. The context and its window are kept because
    // the second device replaces them as the current pair.
    SDL_GLContext first = SDL_GL_GetCurrentContext();
    SDL_Window* drawnInto = SDL_GL_GetCurrentWindow();
    ASSERT_NE(first, nullptr);

    // CreateDevice writes to the parameters it is given, so the second device gets its own copy.
    D3DPRESENT_PARAMETERS copy = parameters;
    IDirect3DDevice9* second = nullptr;
    ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                                     &copy, &second),
              D3D_OK);
    EXPECT_NE(SDL_GL_GetCurrentContext(), first);
    // A count of 0 means the second device is really destroyed, and its context with it, before
    // the first one is tried again.
    EXPECT_EQ(second->Release(), 0u);

    // Making the second device put another context in the first one's place, so the first must be
    // made current by hand before its device draws.
    ASSERT_EQ(SDL_GL_MakeCurrent(drawnInto, first), 0) << SDL_GetError();
    EXPECT_TRUE(presents(0xFF00FF00, screenWidth / 2, screenHeight / 2));
}

TEST_F(ScreenDeviceTest, CreationTakesTheClientSizeAndReportsAnisotropyFromGl) {
    createDevice(D3DMULTISAMPLE_NONE);
    // The test set no size, so these values were written by CreateDevice. The fixture's window is
    // half the screen each way.
    EXPECT_EQ(parameters.BackBufferWidth, static_cast<UINT>(screenWidth / 2));
    EXPECT_EQ(parameters.BackBufferHeight, static_cast<UINT>(screenHeight / 2));
    NativeDevice* native = nativeDevice(device);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->backBufferWidth(), parameters.BackBufferWidth);

    D3DCAPS9 caps = {};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    GLfloat anisotropy = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    // If GL did not know this query it would raise an error and leave the value at 0, so the error
    // is checked before the number is believed.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "no anisotropic filtering";
    EXPECT_NE(caps.RasterCaps & D3DPRASTERCAPS_ANISOTROPY, 0u);
    // GL gives a float and Direct3D a whole number, so a fraction would be cut off.
    EXPECT_EQ(caps.MaxAnisotropy, static_cast<DWORD>(anisotropy));
}

TEST_F(ScreenDeviceTest, BehaviourFlagsTakeOneKindOfVertexProcessing) {
    const struct {
        DWORD flags;
        bool accepted;
    } cases[] = {
        {D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, true},
        {D3DCREATE_SOFTWARE_VERTEXPROCESSING, true},
        {D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, false},
        {D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING, false},
        {0, false},
    };
    for (const auto& entry : cases) {
        // A fresh copy keeps the size filled in by one creation out of the next case.
        D3DPRESENT_PARAMETERS copy = parameters;
        IDirect3DDevice9* made = nullptr;
        const HRESULT result = direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                                      entry.flags, &copy, &made);
        EXPECT_EQ(SUCCEEDED(result), entry.accepted) << std::hex << entry.flags;
        // A refused creation must leave the pointer null as well as return an error.
        EXPECT_EQ(made != nullptr, entry.accepted);
        if (made != nullptr) {
            // The device is released before the next case, so that one device at a time exists on
            // the window.
            EXPECT_EQ(made->Release(), 0u);
        }
    }
}

TEST_F(ScreenDeviceTest, AClearedFrameReachesTheWindowAtEverySize) {
    createDevice(static_cast<D3DMULTISAMPLE_TYPE>(4));
    const int centreX = screenWidth / 2;
    const int centreY = screenHeight / 2;
    EXPECT_TRUE(presents(0xFF3366CC, centreX, centreY));

    // A smaller back buffer is stretched over the whole client area.
    parameters.BackBufferWidth = 320;
    // 320 x 180 need not match the window. The centre pixel and one just inside the corner
    // together show that the picture is stretched and not drawn at its own size.
    parameters.BackBufferHeight = 180;
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_TRUE(presents(0xFF10E020, centreX, centreY));
    EXPECT_TRUE(presents(0xFF10E020, centredRect.left + 2, centredRect.top + 2));

    // A new window size with a back buffer to match.
    SetWindowPos(window, nullptr, 100, 120, 640, 360, 0);
    // Nothing pumps messages in between, so this also requires WM_SIZE to have arrived by the time
    // SetWindowPos returns. Its lParam holds the client width in the low word and the height in
    // the high word.
    const ReceivedMessage* size = lastReceived(WM_SIZE);
    ASSERT_NE(size, nullptr);
    parameters.BackBufferWidth = LOWORD(static_cast<std::uintptr_t>(size->lParam));
    parameters.BackBufferHeight = HIWORD(static_cast<std::uintptr_t>(size->lParam));
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(parameters.BackBufferWidth, 640u);
    // The window starts at (100, 120) and is 640 x 360, so (739, 479) is its last pixel. A frame
    // one column or row short would miss it.
    EXPECT_TRUE(presents(0xFFC08010, 100 + 639, 120 + 359));
}

TEST_F(ScreenDeviceTest, ABackBufferLargerThanGlDrawsIsMadeSmallerAndStretchedOverTheWindow) {
    createDevice(static_cast<D3DMULTISAMPLE_TYPE>(4));
    GLint side = 0;
    // The limit depends on the driver, so the expected size is computed from it and not written
    // down.
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &side);
    parameters.BackBufferWidth = 1u << 20;
    parameters.BackBufferHeight = 960;
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(parameters.BackBufferWidth, static_cast<UINT>(side));
    // The height shrinks by the same ratio as the width. With a limit of 16384, for example, 960 *
    // 16384 / 1048576 gives 15 rows.
    EXPECT_EQ(parameters.BackBufferHeight, 960u * static_cast<UINT>(side) / (1u << 20));
    EXPECT_EQ(nativeDevice(device)->backBufferWidth(), parameters.BackBufferWidth);
    // Opposite corners are checked, since a small picture left unstretched could still cover one
    // of them. Right and bottom lie just outside the rectangle, so minus 3 is the third pixel in,
    // as plus 2 is on the other side.
    EXPECT_TRUE(presents(0xFF3366CC, centredRect.left + 2, centredRect.top + 2));
    EXPECT_TRUE(presents(0xFF3366CC, centredRect.right - 3, centredRect.bottom - 3));
}

TEST_F(ScreenDeviceTest, AWindowSizedBeyondTheDesktopComesBackWithinItAndIsDrawnAgain) {
    createDevice(static_cast<D3DMULTISAMPLE_TYPE>(4));
    const std::string xWindow = std::to_string(x11Window(sdlWindow()));
    // xdotool resizes the window from outside the program, so the request does not pass through
    // SetWindowPos.
    xdotool({"windowsize", xWindow, "32767", "32767"});
    // Frames go on meanwhile: none may be presented into the window while it is that large.
    ASSERT_TRUE(pumpUntil("a client area of the screen's size", [&] {
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        RECT client;
        return GetClientRect(window, &client) && client.right == screenWidth &&
               client.bottom == screenHeight;
    }));
    const ReceivedMessage* size = lastReceived(WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(size->lParam)), screenWidth);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(size->lParam)), screenHeight);
    // The window has the screen's size but may still lie partly off it. At the corner its whole
    // client area is visible, so the pixel read below belongs to it.
    xdotool({"windowmove", xWindow, "0", "0"});
    ASSERT_TRUE(pumpUntil("the window at the screen's corner", [&] {
        RECT now;
        return GetWindowRect(window, &now) && now.left == 0 && now.top == 0;
    }));
    // No Reset has followed the resize, so the back buffer still has its first size and is
    // stretched to reach this far pixel.
    EXPECT_TRUE(presents(0xFF10E020, screenWidth - 3, screenHeight - 3));
}

TEST_F(ScreenDeviceTest, FullScreenCoversTheScreenAndTheWindowComesBackWhereItWas) {
    createDevice(static_cast<D3DMULTISAMPLE_TYPE>(4));
    // The style and rectangle are saved before anything changes, because the way back is built
    // from them.
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    RECT saved;
    ASSERT_TRUE(GetWindowRect(window, &saved));

    // The switch goes in three steps: new styles, then the window's new place and size, then a
    // Reset with the matching back buffer. The way back below keeps the same order.
    changeStyles(static_cast<LONG>(WS_POPUP), 0, HWND_TOPMOST);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, screenWidth, screenHeight, SWP_SHOWWINDOW);
    parameters.Windowed = FALSE;
    parameters.BackBufferWidth = static_cast<UINT>(screenWidth);
    parameters.BackBufferHeight = static_cast<UINT>(screenHeight);
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    ASSERT_TRUE(pumpUntil("a client area the size of the screen", [&] {
        RECT client;
        return GetClientRect(window, &client) && client.right == screenWidth &&
               client.bottom == screenHeight;
    }));
    // Pixels near two opposite corners show that no border, title bar or panel is left over the
    // frame.
    EXPECT_TRUE(presents(0xFF2040A0, 1, 1));
    EXPECT_TRUE(presents(0xFF2040A0, screenWidth - 2, screenHeight - 2));

    changeStyles(style, WS_EX_OVERLAPPEDWINDOW, HWND_NOTOPMOST);
    // Without this, lastReceived could return the full-screen WM_SIZE and hide that the restored
    // size was not sent.
    receivedMessages().clear();
    SetWindowPos(window, HWND_NOTOPMOST, saved.left, saved.top, saved.right - saved.left,
                 saved.bottom - saved.top, SWP_SHOWWINDOW);
    const ReceivedMessage* size = lastReceived(WM_SIZE);
    ASSERT_NE(size, nullptr) << "the restored size was not told before SetWindowPos returned";
    parameters.Windowed = TRUE;
    parameters.BackBufferWidth = LOWORD(static_cast<std::uintptr_t>(size->lParam));
    parameters.BackBufferHeight = HIWORD(static_cast<std::uintptr_t>(size->lParam));
    // The client area is as wide as the whole window here, so the saved rectangle gives the
    // expected width directly.
    EXPECT_EQ(parameters.BackBufferWidth, static_cast<UINT>(saved.right - saved.left));
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    ASSERT_TRUE(pumpUntil("the window back at its rectangle", [&] {
        RECT now;
        return GetWindowRect(window, &now) && now.left == saved.left && now.top == saved.top &&
               now.right == saved.right && now.bottom == saved.bottom;
    }));
    EXPECT_TRUE(presents(0xFFA02040, screenWidth / 2, screenHeight / 2));
    // Just outside the restored corner the frame's colour must be absent, or the picture would
    // still reach past the window.
    EXPECT_NE(screenPixel(saved.left - 5, saved.top - 5), 0xA02040);
}

// The function given to the device below captures nothing, so the status it reports has to live
// outside the test.
static GLenum injectedResetStatus = GL_NO_ERROR;

TEST_F(ScreenDeviceTest, AContextResetLosesTheDeviceUntilItIsReset) {
    createDevice(D3DMULTISAMPLE_NONE);
    // The device asks this function in place of GL, which lets the test stage a context reset
    // without causing one.
    nativeDevice(device)->readResetStatus = [] { return injectedResetStatus; };
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    injectedResetStatus = GL_GUILTY_CONTEXT_RESET;
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // While GL still reports the reset, a Reset is refused and the device stays lost.
    EXPECT_EQ(device->Reset(&parameters), D3DERR_DEVICELOST);
    injectedResetStatus = GL_NO_ERROR;
    // Once the status clears the device can be recovered but has not been yet. It takes a
    // successful Reset to make TestCooperativeLevel and Present work again.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(ScreenDeviceTest, AResetThatCannotBeAppliedFailsAndLeavesTheDeviceWaitingForAnother) {
    createDevice(D3DMULTISAMPLE_NONE);
    // Copied after creation, so it holds the back buffer size filled in there and is a complete
    // set to recover with.
    D3DPRESENT_PARAMETERS good = parameters;
    const struct {
        const char* what;
        void (*spoil)(D3DPRESENT_PARAMETERS&);
    } cases[] = {
        {"an unoffered sample count",
         [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(3); }},
        {"a quality level that does not exist",
         [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleQuality = 1; }},
    };
    for (const auto& entry : cases) {
        // Each case spoils one value of a good set, so the failure can have no other cause.
        D3DPRESENT_PARAMETERS bad = good;
        entry.spoil(bad);
        EXPECT_TRUE(FAILED(device->Reset(&bad))) << entry.what;
        EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET) << entry.what;
        // The two calls differ on purpose: TestCooperativeLevel says that a Reset is due, while
        // Present just reports the device as lost.
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
        // Good parameters must still work after the failure, and they give the next case a working
        // device to start from.
        EXPECT_EQ(device->Reset(&good), D3D_OK);
        EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    }
}

TEST_F(ScreenDeviceTest, SceneCallsPairUpAndClearRejectsWhatItCannotDo) {
    createDevice(D3DMULTISAMPLE_NONE);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    // The refused second BeginScene leaves the first scene open, so one EndScene still closes it.
    EXPECT_EQ(device->EndScene(), D3D_OK);
    // Refused are a clear that names nothing to clear, and next one that counts two rectangles but
    // passes none.
    EXPECT_EQ(device->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(2, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // A source rectangle belongs to the copy swap effect, which this device does not use.
    RECT rect = {};
    EXPECT_EQ(device->Present(&rect, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

// A minimal program that draws one white triangle at depth z through the device, as the
// program's own drawing reaches GL.
class TriangleDrawer {
  public:
    // The shaders are made with plain GL calls, while the vertex layout and buffer go through the
    // device. The two meet at attribute location 0, where the device must feed the POSITION
    // element. Positions pass through unchanged with w = 1, so z reaches the clip test exactly as
    // given.
    explicit TriangleDrawer(IDirect3DDevice9* device) : device_(device) {
        const char* vertexSource =
            "#version 330 core\nlayout(location = 0) in vec3 position;\n"
            "void main() { gl_Position = vec4(position, 1.0); }\n";
        const char* fragmentSource =
            "#version 330 core\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
        program_ = glCreateProgram();
        for (const auto& [type, source] : {std::pair{GLenum{GL_VERTEX_SHADER}, vertexSource},
                                           std::pair{GLenum{GL_FRAGMENT_SHADER}, fragmentSource}}) {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program_, shader);
            // An attached shader is merely marked for deletion here. GL frees it when the program
            // that holds it is deleted.
            glDeleteShader(shader);
        }
        glLinkProgram(program_);
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            D3DDECL_END};
        EXPECT_EQ(device_->CreateVertexDeclaration(elements, &declaration_), D3D_OK);
        EXPECT_EQ(
            device_->CreateVertexBuffer(VERTEX_BYTES * 3, 0, 0, D3DPOOL_MANAGED, &buffer_, nullptr),
            D3D_OK);
    }
    // Runs at the end of the test, before TearDown releases the device, so the device is still
    // there to give up its objects and its context can still be current for the GL call.
    ~TriangleDrawer() {
        if (buffer_ != nullptr) {
            buffer_->Release();
        }
        if (declaration_ != nullptr) {
            declaration_->Release();
        }
        glDeleteProgram(program_);
    }
    TriangleDrawer(const TriangleDrawer&) = delete;
    TriangleDrawer& operator=(const TriangleDrawer&) = delete;

    void draw(bool clockwise, float z) const {
        ASSERT_NE(buffer_, nullptr);
        const float left[3] = {-0.5f, -0.5f, z};
        const float top[3] = {0.0f, 0.5f, z};
        const float right[3] = {0.5f, -0.5f, z};
        void* data = nullptr;
        ASSERT_EQ(buffer_->Lock(0, 0, &data, 0), D3D_OK);
        auto* vertices = static_cast<float*>(data);
        // From lower left over the top to lower right runs clockwise as seen, with y pointing up.
        // Exchanging the last two corners gives the same triangle with the opposite winding.
        for (const float* corner :
             clockwise ? std::vector{left, top, right} : std::vector{left, right, top}) {
            // std::copy returns the place after what it wrote, so the three corners follow one
            // another: 9 floats, 36 bytes, which fills the buffer.
            vertices = std::copy(corner, corner + 3, vertices);
        }
        ASSERT_EQ(buffer_->Unlock(), D3D_OK);
        glUseProgram(program_);
        ASSERT_EQ(device_->SetVertexDeclaration(declaration_), D3D_OK);
        ASSERT_EQ(device_->SetStreamSource(0, buffer_, 0, VERTEX_BYTES), D3D_OK);
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    }

  private:
    // Three floats of 4 bytes, matching the one FLOAT3 element of the declaration.
    static constexpr UINT VERTEX_BYTES = 12;
    // Held without adding a reference, so the device must outlive this object.
    IDirect3DDevice9* device_;
    GLuint program_ = 0;
    IDirect3DVertexDeclaration9* declaration_ = nullptr;
    IDirect3DVertexBuffer9* buffer_ = nullptr;
};

// The bindings a draw of the device's own changes, read back from GL.
struct DrawBindings {
    GLint program = 0;
    GLint vertexArray = 0;
    std::array<GLint, 4> viewport = {};

    static DrawBindings current() {
        DrawBindings bindings;
        glGetIntegerv(GL_CURRENT_PROGRAM, &bindings.program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bindings.vertexArray);
        glGetIntegerv(GL_VIEWPORT, bindings.viewport.data());
        return bindings;
    }
    // Compares the fields one by one, so a new field is covered as soon as current() fills it.
    bool operator==(const DrawBindings&) const = default;
};

// The centre of the clip space lies well inside the triangle, so this one pixel tells whether it
// was drawn. It needs a device without multisampling, since glReadPixels fails on a multisampled
// framebuffer, and it leaves its read binding in place.
static bool centreIsWhite(const NativeDevice& device) {
    GLubyte pixel[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, device.renderFramebuffer());
    glReadPixels(static_cast<GLint>(device.backBufferWidth() / 2),
                 static_cast<GLint>(device.backBufferHeight() / 2), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixel);
    return pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
}

TEST_F(ScreenDeviceTest, DefaultStatesCullCounterClockwiseClipDepthBelowZeroAndPassEqualDepth) {
    createDevice(D3DMULTISAMPLE_NONE);
    NativeDevice& native = *nativeDevice(device);
    TriangleDrawer triangle(device);
    // No render state is set in this test, so the results come from the device's defaults. A z of
    // -0.5 lies inside GL's own range of -1 to 1 and would be drawn there. Under GL's usual
    // mapping a z of 0.5 would be stored as 0.75 and fail against a cleared 0.5, so the
    // equal-depth case also shows that depth is kept unscaled.
    const struct {
        const char* what;
        bool clockwise;
        float z;
        float clearedDepth;
        bool drawn;
    } cases[] = {
        {"clockwise as seen: front face", true, 0.5f, 1.0f, true},
        {"counter-clockwise as seen: culled", false, 0.5f, 1.0f, false},
        {"depth below 0: clipped", true, -0.5f, 1.0f, false},
        {"depth equal to the stored one passes", true, 0.5f, 0.5f, true},
        {"depth behind the stored one fails", true, 0.75f, 0.5f, false},
    };
    for (const auto& entry : cases) {
        // Colour and depth are both cleared for each case, or the white pixel or depth left by the
        // one before could decide the result.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000,
                      entry.clearedDepth, 0);
        triangle.draw(entry.clockwise, entry.z);
        EXPECT_EQ(centreIsWhite(native), entry.drawn) << entry.what;
    }
}

// The window shows a multisampled frame as a read of the back buffer resolves it (each pixel
// the average of its samples, so the triangle's edges lie between white and black), and
// presenting it leaves the device's drawing state as it was.
TEST_F(ScreenDeviceTest, AMultisampledFrameIsShownResolvedAndPresentingKeepsTheDrawingState) {
    createDevice(static_cast<D3DMULTISAMPLE_TYPE>(4));
    TriangleDrawer triangle(device);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    triangle.draw(true, 0.5f);

    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DLOCKED_RECT locked = {};
    // The lock makes the samples readable as single pixels, which gives the picture that the
    // window is compared with later.
    ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3D_OK);
    const auto width = static_cast<int>(parameters.BackBufferWidth);
    const auto height = static_cast<int>(parameters.BackBufferHeight);
    Picture resolved(width, height);
    bool edgeBlended = false;
    for (int y = 0; y < height; ++y) {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + std::ptrdiff_t{y} * locked.Pitch;
        for (int x = 0; x < width; ++x) {
            const BYTE* pixel = row + std::ptrdiff_t{4} * x;
            // A pixel's bytes are blue, green, red and one unused, so they are turned round for
            // the picture.
            resolved.set(x, y, {pixel[2], pixel[1], pixel[0]});
            // Triangle and background are both grey tones with equal channels, so looking at blue
            // alone is enough.
            edgeBlended = edgeBlended || (pixel[0] > 0 && pixel[0] < 255);
        }
    }
    backBuffer->UnlockRect();
    backBuffer->Release();
    EXPECT_TRUE(edgeBlended) << "no pixel of the triangle's edges lies between its colours";

    // Blending is switched on behind the device's back, to give Present a state to preserve that
    // differs from the other two, which the device itself has on.
    glEnable(GL_BLEND);
    // Taken right before Present, after the drawing and the lock, so a difference can come from
    // Present alone.
    const DrawBindings before = DrawBindings::current();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_TRUE(DrawBindings::current() == before) << "Present left other bindings behind";
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    glDisable(GL_BLEND);

    // The back buffer took the client area's size, so frame and window correspond pixel for pixel
    // and an exact comparison is fair.
    const Rect client = {centredRect.left, centredRect.top, width, height};
    EXPECT_TRUE(waitUntil("the resolved frame in the window", [&] {
        return XDisplay().capture(client) == resolved ? std::string() : std::string("other pixels");
    }));
}

struct PixelDifference {
    int largest = 0;    // the largest difference of a channel, 0 to 255
    int differing = 0;  // pixels that differ at all
};

static PixelDifference difference(const Picture& a, const Picture& b) {
    // Pictures of different sizes cannot be compared by pixel, so they count as wholly different
    // by the largest amount, which exceeds the tolerance used below.
    if (a.width() != b.width() || a.height() != b.height()) {
        return {255, a.width() * a.height()};
    }
    PixelDifference found;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const Rgb p = a.at(x, y);
            const Rgb q = b.at(x, y);
            // The channel that is furthest off stands for the pixel: (10, 20, 30) against (12, 20,
            // 25) differs by 2, 0 and 5, so by 5. The pixel is then counted once, however many
            // channels differ.
            const int largest =
                std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            found.largest = std::max(found.largest, largest);
            found.differing += largest > 0 ? 1 : 0;
        }
    }
    return found;
}

static std::string describe(const PixelDifference& difference) {
    return std::to_string(difference.differing) + " pixels differ, by up to " +
           std::to_string(difference.largest);
}

// Text over a multisampled frame is blended after the resolve, over the window's pixels, when
// nothing else touches the back buffer before Present: the window then shows what it shows
// when a read made the text be blended into the samples first, within one level of rounding
// where the text crosses the triangle's edges.
TEST_F(ScreenDeviceTest, TextOverAMultisampledFrameReachesTheWindowAsAReadOfTheFrameShowsIt) {
    createDevice(static_cast<D3DMULTISAMPLE_TYPE>(4));
    ID3DXFont* font = nullptr;
    // A negative height asks for the height of the characters and not of the whole line cell.
    ASSERT_EQ(D3DXCreateFontA(device, -13, 0, 700, 1, FALSE, 1, 0, 5, 0, "Arial", &font), D3D_OK);
    TriangleDrawer triangle(device);
    const auto width = static_cast<int>(parameters.BackBufferWidth);
    const auto height = static_cast<int>(parameters.BackBufferHeight);
    // Across the triangle's upper corner and its two slanted edges.
    const char* const text = "Camera\n  Position: x:-5.77 y:1.00 z:5.90\nMouse\nSensitivity: 0.20";
    // Draws the same frame each time, so two pictures differ through the text or the way they were
    // obtained and nothing else.
    const auto drawFrame = [&](bool withText) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
        triangle.draw(true, 0.5f);
        // The triangle's tip is at clip height 0.5, a quarter of the way down the frame. Starting
        // 10 pixels above it and 60 to the left of the centre lays the text across the edges,
        // where the samples of a pixel differ.
        RECT rect = {width / 2 - 60, height / 4 - 10, width, height};
        if (withText) {
            font->DrawTextA(nullptr, text, -1, &rect, DT_EXPANDTABS, 0xFFFFFF00);
        }
    };
    // Locking the back buffer is the read that forces waiting text into the samples, so this must
    // not be called between the last drawFrame and its Present.
    const auto readFrame = [&] {
        IDirect3DSurface9* backBuffer = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
        D3DLOCKED_RECT locked = {};
        EXPECT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3D_OK);
        Picture picture(width, height);
        // Assertions that return cannot be used in a function with a result, so a failed lock is
        // handled by the pBits check, which skips the copying.
        for (int y = 0; y < height && locked.pBits != nullptr; ++y) {
            const BYTE* row =
                static_cast<const BYTE*>(locked.pBits) + std::ptrdiff_t{y} * locked.Pitch;
            for (int x = 0; x < width; ++x) {
                const BYTE* pixel = row + std::ptrdiff_t{4} * x;
                picture.set(x, y, {pixel[2], pixel[1], pixel[0]});
            }
        }
        backBuffer->UnlockRect();
        backBuffer->Release();
        return picture;
    };
    drawFrame(false);
    const Picture withoutText = readFrame();
    drawFrame(true);
    const Picture read = readFrame();
    // Guards the comparison below: if the text were missing from both pictures, they would match
    // and prove nothing.
    EXPECT_GT(difference(read, withoutText).differing, 500) << "the text is in the frame read";
    // A frame of another colour first, so that the awaited picture is the next frame's.
    ASSERT_TRUE(presents(0xFF00FF00, centredRect.left + 1, centredRect.top + 1));

    // The frame is drawn again with no read before Present, so the text is still waiting when the
    // samples are resolved.
    drawFrame(true);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const Rect client = {centredRect.left, centredRect.top, width, height};
    EXPECT_TRUE(waitUntil("the frame with its text in the window", [&] {
        const PixelDifference shown = difference(XDisplay().capture(client), read);
        // Rounding may move a channel by one level in up to 100 pixels. The text changes over 500,
        // so a frame without it cannot pass.
        return shown.largest <= 1 && shown.differing <= 100 ? std::string() : describe(shown);
    }));
    // The font goes before TearDown releases the device it was made from.
    font->Release();
}

// Mesa can be told to offer no more than GL 3.2, one version short of what the device needs:
// the program must then hear of a failure at once, with no context left behind, and the user
// read why on stderr. Mesa reads the limit once, when GL first starts in a process: in a fork.
TEST(NativeDeviceWithoutGl33, TheDirect3DObjectCannotBeMade) {
    // The variable is set for the child alone, so GL in the test process and the other tests keeps
    // its full version.
    const ForkedRun run = runForked(environmentWith("MESA_GL_VERSION_OVERRIDE", "3.2"), [] {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = 48;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "D3D9WindowClass";
        if (RegisterClassExA(&windowClass) == 0 ||
            CreateWindowExA(0, "D3D9WindowClass", "Vantorel", WS_CAPTION, 0, 0, 320, 240, nullptr,
                            nullptr, nullptr, nullptr) == nullptr) {
            // Setup failures end with codes of their own, which tells a missing window apart from
            // the result under test.
            return 2;
        }
        // The child reports through its output, which the parent compares whole. The context is
        // looked at after the failed creation, because one left behind by it would show at that
        // moment.
        std::printf("Direct3D object %s\n",
                    Direct3DCreate9(D3D_SDK_VERSION) == nullptr ? "refused" : "made");
        std::printf("context %s\n", SDL_GL_GetCurrentContext() == nullptr ? "none" : "left");
        return UnregisterClassA("D3D9WindowClass", nullptr) ? 0 : 3;
    });
    // The status is empty if the child has not ended, so it is tested before it is read, in the
    // condition and in the message alike.
    ASSERT_TRUE(run.status && run.status->succeeded())
        << (run.status ? describe(*run.status) : "still running") << "; stderr: " << run.errors;
    EXPECT_EQ(run.output, "Direct3D object refused\ncontext none\n");
    EXPECT_NE(run.errors.find("no OpenGL 3.3 core context"), std::string::npos) << run.errors;
}
