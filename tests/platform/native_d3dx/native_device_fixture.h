// SPDX-License-Identifier: Zlib
#pragma once

// A real device on a hidden window, made through the platform calls as the program makes it,
// with what the drawing tests need around it: files in a scratch folder, effects from text,
// a full-screen draw and the back buffer read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "picture.h"
#include "platform/d3dx.h"
#include "platform/direct3d.h"
#include "platform/native/device.h"
#include "platform/window.h"
#include "temporary_folder.h"

// Makes a window, a Direct3D object and a device for each test, then moves the process into a
// scratch folder; TearDown releases them and moves back. A test usually makes an effect with
// effectFrom, binds vertices, clears, draws with drawWith and reads the pixels with backBuffer,
// which goes to GL through the native device. The fixture owns one declaration and one buffer at a
// time, and each bind replaces them. What a test creates itself must be released before the base
// TearDown, which checks that nothing holds the device. The size here is only the starting one,
// since a Reset can change it.
inline constexpr UINT TARGET_WIDTH = 320;
inline constexpr UINT TARGET_HEIGHT = 240;

// Paints the bound positions opaque white, with the device's default depth test.
inline const std::string WHITE_EFFECT = R"(@input position inPosition
@technique White
@pass only vertex=place fragment=white cull=none
@vertex place
in vec3 inPosition;
void main() { gl_Position = vec4(inPosition, 1.0); }
@fragment white
out vec4 fragmentColor;
void main() { fragmentColor = vec4(1.0); }
)";

class NativeDeviceTest : public testing::Test {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(display != nullptr && *display != '\0')
            << "these tests need an X display: run them under Xvfb (scripts/test starts one)";
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = CLASS_NAME;
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
        window = CreateWindowExA(0, CLASS_NAME, "d3dx", WS_CAPTION | WS_SYSMENU, 0, 0, TARGET_WIDTH,
                                 TARGET_HEIGHT, nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3d, nullptr);
        presentParameters.BackBufferWidth = TARGET_WIDTH;
        presentParameters.BackBufferHeight = TARGET_HEIGHT;
        presentParameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        presentParameters.BackBufferCount = 1;
        presentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
        presentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        presentParameters.hDeviceWindow = window;
        presentParameters.Windowed = TRUE;
        // clear() also clears the depth buffer, so the device needs one.
        presentParameters.EnableAutoDepthStencil = TRUE;
        presentParameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &presentParameters,
                                         &device),
                  D3D_OK);
        native = nativeDevice(device);
        ASSERT_NE(native, nullptr);
        // Files are named relative to the working directory, as the program names its own.
        scratchFolder = std::make_unique<TemporaryFolder>("native_d3dx");
        scratch = scratchFolder->path();
        // The starting directory has to be noted before the move, since TearDown returns to it.
        startDirectory = std::filesystem::current_path();
        std::filesystem::current_path(scratch);
    }

    void TearDown() override {
        releaseGeometry();
        if (device != nullptr) {
            // Release returns the references that remain. Anything but 0 means that a test, or an
            // object it made, still holds the device.
            EXPECT_EQ(device->Release(), 0u) << "something still holds the device";
        }
        if (direct3d != nullptr) {
            direct3d->Release();
        }
        UnregisterClassA(CLASS_NAME, GetModuleHandleA(nullptr));
        // A null folder means SetUp stopped before changing directory. Otherwise the process
        // leaves the folder first, so that it is not removed while it is the working directory.
        if (scratchFolder != nullptr) {
            std::filesystem::current_path(startDirectory);
            scratchFolder.reset();
        }
    }

    // Writes bytes to a file in the scratch folder (the working directory); returns its name.
    std::string writeFile(const std::string& name, const void* bytes, std::size_t size) const {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before its name is returned for reading.
        std::ofstream(scratch / name, std::ios::binary)
            .write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        return name;
    }
    std::string writeFile(const std::string& name, const std::string& text) const {
        return writeFile(name, text.data(), text.size());
    }

    // The effect made from text, or null with the error buffer's text in errorText.
    ID3DXEffect* effectFrom(const std::string& text, const std::string& name = "test.fx") {
        // The text goes through a file because the effect is created from a file name. The caller
        // owns the effect returned and must release it.
        std::string path = writeFile(name, text);
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        HRESULT result = D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr,
                                                   D3DXFX_NOT_CLONEABLE | D3DXSHADER_NO_PRESHADER,
                                                   nullptr, &effect, &errors);
        // Clearing first keeps the message of an earlier failure from being shown for this effect.
        errorText.clear();
        if (errors != nullptr) {
            errorText = static_cast<const char*>(errors->GetBufferPointer());
            errors->Release();
        }
        // This checks both ways: success must give an effect, and failure must leave the pointer
        // null.
        EXPECT_EQ(SUCCEEDED(result), effect != nullptr);
        return effect;
    }

    // Two triangles over the whole target, as positions (x, y, z) in clip space.
    void bindFullScreenQuad() {
        // A depth of 0.5 lies in front of the 1.0 that clear() writes, so the quad passes the
        // depth test. The two triangles share the diagonal from (-1, -1) to (1, 1).
        const float corners[6][3] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, 1, 0.5f},
                                     {-1, -1, 0.5f}, {1, 1, 0.5f},  {1, -1, 0.5f}};
        bindVertices(corners, sizeof corners, 12, POSITION_ONLY);
    }

    void bindVertices(const void* vertices, UINT bytes, UINT stride,
                      const D3DVERTEXELEMENT9* elements) {
        // The old pair is released first, because the members are about to be overwritten and
        // would otherwise leak.
        releaseGeometry();
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        ASSERT_EQ(device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr),
                  D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
        // Lock with size 0 gave the whole buffer, so all the bytes fit. They are copied, which
        // lets callers pass a local array, as bindFullScreenQuad does.
        std::memcpy(data, vertices, bytes);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
        ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        ASSERT_EQ(device->SetStreamSource(0, buffer, 0, stride), D3D_OK);
    }

    void releaseGeometry() {
        if (declaration != nullptr) {
            declaration->Release();
            // Setting the pointers to null makes a second call harmless: TearDown calls this even
            // when a test already has.
            declaration = nullptr;
        }
        if (buffer != nullptr) {
            buffer->Release();
            buffer = nullptr;
        }
    }

    // Draws every pass of the effect's current technique over the bound vertices.
    void drawWith(ID3DXEffect* effect, UINT triangles) {
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
        for (UINT pass = 0; pass < passes; ++pass) {
            ASSERT_EQ(effect->BeginPass(pass), D3D_OK);
            // A refused draw is recorded but does not return, so the pass and the effect are still
            // closed. The bound buffer must hold 3 * triangles vertices from its start.
            EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles), D3D_OK);
            effect->EndPass();
        }
        effect->End();
    }

    void clear(D3DCOLOR color = 0) {
        // 1.0 is the farthest depth, so whatever is drawn next in front of it shows. The default
        // colour 0 is black.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0),
                  D3D_OK);
    }

    // The back buffer as it is now.
    Picture backBuffer() const {
        // The size is asked of the device and not taken from the constants, so pictures stay right
        // after a Reset to another size.
        Picture picture(static_cast<int>(native->backBufferWidth()),
                        static_cast<int>(native->backBufferHeight()));
        // Four bytes a pixel: 320 * 240 * 4 = 307200. Rows are then multiples of 4 bytes long, so
        // GL's default pack alignment adds no padding.
        std::vector<unsigned char> rows(static_cast<std::size_t>(picture.width()) *
                                        picture.height() * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, native->renderFramebuffer());
        glReadPixels(0, 0, picture.width(), picture.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                     rows.data());
        // GL's rows start at the bottom.
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // Row 0 of a picture 240 high is read from GL's row 239, which starts at byte 239
                // * 320 * 4 = 305920. The fourth byte, alpha, is dropped.
                const unsigned char* p =
                    &rows[(static_cast<std::size_t>(picture.height() - 1 - y) * picture.width() +
                           x) *
                          4];
                picture.set(x, y, {p[0], p[1], p[2]});
            }
        }
        return picture;
    }

    static constexpr D3DVERTEXELEMENT9 POSITION_ONLY[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END};
    static constexpr const char* CLASS_NAME = "D3dxTestClass";

    HWND window = nullptr;
    // Kept after the device is made, so that a test can change single fields and pass the whole to
    // Reset.
    D3DPRESENT_PARAMETERS presentParameters = {};
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    // Got from device and never released on its own, so it is of use only while device lives.
    NativeDevice* native = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    std::unique_ptr<TemporaryFolder> scratchFolder;
    std::filesystem::path scratch;
    std::filesystem::path startDirectory;
    std::string errorText;
};
