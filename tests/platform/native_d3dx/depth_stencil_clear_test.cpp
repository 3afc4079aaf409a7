// SPDX-License-Identifier: Zlib
// Clearing the depth alone keeps the stencil, however the device writes the depth-stencil
// buffer underneath: read back through GL, value by value.

#include <epoxy/gl.h>

#include <vector>

#include "native_device_fixture.h"

namespace {

struct DepthStencil {
    float depth;
    int stencil;
};

// The back buffer's depth and stencil at (x, y), counted from the top-left corner.
DepthStencil depthStencilAt(const NativeDevice& device, int x, int y) {
    GLuint packed = 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, device.renderFramebuffer());
    glReadPixels(x, static_cast<GLint>(device.backBufferHeight()) - 1 - y, 1, 1, GL_DEPTH_STENCIL,
                 GL_UNSIGNED_INT_24_8, &packed);
    return {static_cast<float>(packed >> 8) / static_cast<float>(0xFFFFFF),
            static_cast<int>(packed & 0xFF)};
}

constexpr D3DRECT CORNER = {0, 0, 16, 16};

TEST_F(NativeDeviceTest, ClearingTheDepthAloneKeepsTheStencil) {
    const struct {
        const char* what;
        std::vector<D3DRECT> stencilRects;  // empty: the whole target
        int stencilInCorner;
    } cases[] = {
        {"one stencil value everywhere", {}, 5},
        {"another value in a corner", {CORNER}, 7},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 5), D3D_OK);
        if (!entry.stencilRects.empty()) {
            ASSERT_EQ(device->Clear(static_cast<DWORD>(entry.stencilRects.size()),
                                    entry.stencilRects.data(), D3DCLEAR_STENCIL, 0, 1.0f, 7),
                      D3D_OK);
        }
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.25f, 0),
                  D3D_OK);
        for (const auto& [x, y, stencil] : {std::tuple{4, 4, entry.stencilInCorner},
                                            std::tuple{static_cast<int>(TARGET_WIDTH) - 4,
                                                       static_cast<int>(TARGET_HEIGHT) - 4, 5}}) {
            const DepthStencil read = depthStencilAt(*native, x, y);
            EXPECT_NEAR(read.depth, 0.25f, 1e-5f) << "at " << x << ", " << y;
            EXPECT_EQ(read.stencil, stencil) << "at " << x << ", " << y;
        }
    }
}

}  // namespace
