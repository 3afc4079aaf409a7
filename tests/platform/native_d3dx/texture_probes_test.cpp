// SPDX-License-Identifier: Zlib
#include <cstdlib>
#include <functional>
#include <string>

#include "native_device_fixture.h"

namespace {

// Every mip level of the test textures has a colour of its own, so a pixel tells the level it
// was read from; level 0 is a checkerboard of single texels, whose mean is mid grey.
constexpr Rgb LEVEL_COLOURS[] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                 {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {200, 200, 200}};
constexpr Rgb GREY{128, 128, 128};
constexpr Rgb RED = LEVEL_COLOURS[1];
constexpr Rgb GREEN = LEVEL_COLOURS[2];
constexpr Rgb YELLOW = LEVEL_COLOURS[4];

Rgb texelOf(UINT level, UINT x, UINT y) {
    if (level == 0) {
        return (x + y) % 2 == 1 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    }
    return LEVEL_COLOURS[std::min<std::size_t>(level, std::size(LEVEL_COLOURS) - 1)];
}

enum class Major { U, V };

// Which way the pixel's footprint is long: 16 texels along the major axis per pixel, 1 along
// the other, the texture repeated as often as that needs.
constexpr float STRETCH = 16;

struct ProbeCase {
    const char* name;
    const char* samplers;  // @sampler lines for a and b
    const char* colour;    // the fragment's colour, from a and b at uv
    Major major;
    Rgb left;                    // expected over the target's left half
    Rgb right;                   // and its right half
    const char* functions = "";  // GLSL in front of main, and after it
    const char* laterFunctions = "";
};

constexpr const char* ANISOTROPIC_16 =
    "@sampler a minfilter=anisotropic mipfilter=linear maxanisotropy=16\n";
constexpr const char* ANISOTROPIC_4 =
    "@sampler a minfilter=anisotropic mipfilter=linear maxanisotropy=4\n"
    "@sampler b minfilter=anisotropic mipfilter=linear maxanisotropy=4\n";

void PrintTo(const ProbeCase& probeCase, std::ostream* out) {
    *out << probeCase.name;
}

class TextureProbesTest : public NativeDeviceTest, public testing::WithParamInterface<ProbeCase> {
  protected:
    void TearDown() override {
        for (IUnknown* object : std::initializer_list<IUnknown*>{effect, large, small}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        NativeDeviceTest::TearDown();
    }

    // A texture of the level colours, every level written in turn: unlocking a level fills the
    // ones below it, which the next level then overwrites.
    IDirect3DTexture9* levelTexture(UINT size) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(
            D3DXCreateTexture(device, size, size, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture),
            D3D_OK);
        for (UINT level = 0; texture != nullptr && (size >> level) != 0; ++level) {
            IDirect3DSurface9* surface = nullptr;
            D3DLOCKED_RECT locked = {};
            EXPECT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
            EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
            const UINT side = size >> level;
            for (UINT y = 0; y < side; ++y) {
                auto* row = static_cast<BYTE*>(locked.pBits) + std::size_t{y} * locked.Pitch;
                for (UINT x = 0; x < side; ++x, row += 4) {
                    const Rgb texel = texelOf(level, x, y);
                    row[0] = texel.b;
                    row[1] = texel.g;
                    row[2] = texel.r;
                    row[3] = 0xFF;
                }
            }
            surface->UnlockRect();
            surface->Release();
        }
        return texture;
    }

    // The whole target, with texture coordinates that step STRETCH texels of the large
    // texture per pixel along the major axis and one along the other. Pixel centres fall on
    // texel centres across the major axis, so that only probes along it can mix the
    // checkerboard's columns.
    void bindStretchedQuad(Major major) {
        struct Vertex {
            float x, y, z, u, v;
        };
        const float side = 256;
        const float su = major == Major::U ? STRETCH : 1;
        const float sv = major == Major::V ? STRETCH : 1;
        const float ou = major == Major::U ? 0.5f : 0;
        const float ov = major == Major::V ? 0.5f : 0;
        auto corner = [&](float x, float y) {
            return Vertex{x, y, 0.5f, ((x + 1) / 2 * TARGET_WIDTH * su + ou) / side,
                          ((y + 1) / 2 * TARGET_HEIGHT * sv + ov) / side};
        };
        const Vertex quad[6] = {corner(-1, -1), corner(-1, 1), corner(1, 1),
                                corner(-1, -1), corner(1, 1),  corner(1, -1)};
        static constexpr D3DVERTEXELEMENT9 ELEMENTS[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END};
        bindVertices(quad, sizeof quad, sizeof(Vertex), ELEMENTS);
    }

    static std::string effectText(const ProbeCase& probeCase) {
        return std::string("@input position inPosition\n@input texcoord0 inTexCoord\n") +
               probeCase.samplers +
               "@technique Paint\n@pass only vertex=place fragment=paint cull=none\n"
               "@vertex place\nin vec3 inPosition;\nin vec2 inTexCoord;\nout vec2 uv;\n"
               "void main() { gl_Position = vec4(inPosition, 1.0); uv = inTexCoord; }\n"
               "@fragment paint\nuniform sampler2D a;\nuniform sampler2D b;\nin vec2 uv;\n"
               "out vec4 fragmentColor;\n" +
               probeCase.functions +
               "\nvoid main() {\n    bool left = gl_FragCoord.x < 160.0;\n    fragmentColor = " +
               probeCase.colour + ";\n}\n" + probeCase.laterFunctions + "\n";
    }

    // Every pixel of the middle of the area within a few levels of the colour.
    static testing::AssertionResult allNear(const Picture& picture, Rect area, Rgb expected) {
        for (int y = area.y + 20; y < area.y + area.height - 20; ++y) {
            for (int x = area.x + 20; x < area.x + area.width - 20; ++x) {
                const Rgb p = picture.at(x, y);
                if (std::abs(p.r - expected.r) > 10 || std::abs(p.g - expected.g) > 10 ||
                    std::abs(p.b - expected.b) > 10) {
                    return testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is (" << int(p.r) << ", "
                           << int(p.g) << ", " << int(p.b) << "), not (" << int(expected.r) << ", "
                           << int(expected.g) << ", " << int(expected.b) << ")";
                }
            }
        }
        return testing::AssertionSuccess();
    }

    ID3DXEffect* effect = nullptr;
    IDirect3DTexture9* large = nullptr;
    IDirect3DTexture9* small = nullptr;
};

}  // namespace

// With the footprint 16 texels long and 1 wide, 16 probes along its length read level 0 and
// average the checkerboard to grey; a maximum of 4 takes 4 probes from level 2 (16 / 4 texels
// apart), which is green. Probes across the footprint, or a count past the maximum, give other
// colours. b's texture is half the size: its level for the same probes is one lower.
TEST_P(TextureProbesTest, AnAnisotropicReadProbesAlongTheFootprintsLongAxis) {
    const ProbeCase& probeCase = GetParam();
    large = levelTexture(256);
    small = levelTexture(128);
    effect = effectFrom(effectText(probeCase));
    ASSERT_NE(effect, nullptr) << errorText;
    ASSERT_EQ(effect->SetTexture("a", large), D3D_OK);
    effect->SetTexture("b", small);
    bindStretchedQuad(probeCase.major);
    clear();
    drawWith(effect, 2);
    const Picture picture = backBuffer();
    const int half = static_cast<int>(TARGET_WIDTH) / 2;
    const int height = static_cast<int>(TARGET_HEIGHT);
    EXPECT_TRUE(allNear(picture, {0, 0, half, height}, probeCase.left)) << "left half";
    EXPECT_TRUE(allNear(picture, {half, 0, half, height}, probeCase.right)) << "right half";
}

INSTANTIATE_TEST_SUITE_P(
    Reads, TextureProbesTest,
    testing::Values(
        ProbeCase{"up_to_16_along_u", ANISOTROPIC_16, "texture(a, uv)", Major::U, GREY, GREY},
        ProbeCase{"up_to_16_along_v", ANISOTROPIC_16, "texture(a, uv)", Major::V, GREY, GREY},
        ProbeCase{"up_to_4_along_u", ANISOTROPIC_4, "texture(a, uv)", Major::U, GREEN, GREEN},
        ProbeCase{"up_to_4_along_v", ANISOTROPIC_4, "texture(a, uv)", Major::V, GREEN, GREEN},
        // A coordinate that is not a stage input has a footprint of its own at each read.
        ProbeCase{"at_an_expression", ANISOTROPIC_4, "texture(a, uv * 1.0)", Major::U, GREEN,
                  GREEN},
        ProbeCase{"in_a_function", ANISOTROPIC_4, "read()", Major::U, GREEN, GREEN,
                  "vec4 read() { return texture(a, uv); }"},
        ProbeCase{"in_a_function_after_main", ANISOTROPIC_4, "read()", Major::U, GREEN, GREEN,
                  "vec4 read();", "vec4 read() { return texture(a, uv); }"},
        ProbeCase{"two_textures_at_one_input", ANISOTROPIC_4,
                  "left ? texture(a, uv) : texture(b, uv)", Major::U, GREEN, RED},
        ProbeCase{"two_maxima_at_one_input",
                  "@sampler a minfilter=anisotropic maxanisotropy=16\n"
                  "@sampler b minfilter=anisotropic maxanisotropy=4\n",
                  "left ? texture(a, uv) : texture(b, uv)", Major::U, GREY, RED},
        // One probe is trilinear filtering, at the level of the footprint's length.
        ProbeCase{"up_to_1", "@sampler a minfilter=anisotropic maxanisotropy=1\n", "texture(a, uv)",
                  Major::U, YELLOW, YELLOW},
        ProbeCase{"linear", "@sampler a minfilter=linear\n", "texture(a, uv)", Major::U, YELLOW,
                  YELLOW}),
    [](const testing::TestParamInfo<ProbeCase>& param) { return std::string(param.param.name); });
