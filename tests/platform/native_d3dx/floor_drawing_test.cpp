// SPDX-License-Identifier: Zlib
#include <string>

#include "camera/camera.h"
#include "native_device_fixture.h"

namespace {

// Draws the floor with the real effect and texture files and judges the result by mean colours
// over bands of rows, not by single pixels. SetUp loads the effect and textures, binds the
// vertices and places the camera, after which drawnFloor sets the parameters, draws and returns
// the back buffer. Tests vary one thing, such as the colour map, the camera's height or the
// specular colour, and compare brightness or hue. The camera is read anew whenever the parameters
// are set, so it has to be moved before that. One test opens the pass by hand to inspect the
// samplers bound inside it.
struct FloorVertex {
    Vector3 pos;
    Vector2 texCoord;
    Vector3 normal;
    Vector4 tangent;
};
// 12 + 8 + 12 + 16 bytes without padding, which the offsets 0, 12, 20 and 32 in FLOOR_ELEMENTS
// rely on.
static_assert(sizeof(FloorVertex) == 48);

// The program's floor: 16 x 16 at y = 0, the texture repeated 8 times, tangent along +x.
constexpr Vector3 UP{0, 1, 0};
constexpr Vector4 TANGENT{1, 0, 0, 1};
// Two triangles that share the diagonal from (-8, -8) to (8, 8) in x and z. Both wind the same
// way, which makes the upper side the visible one; turning one round would cull it when seen from
// above.
constexpr FloorVertex FLOOR[6] = {
    {{-8, 0, 8}, {0, 0}, UP, TANGENT},  {{8, 0, 8}, {8, 0}, UP, TANGENT},
    {{-8, 0, -8}, {0, 8}, UP, TANGENT}, {{-8, 0, -8}, {0, 8}, UP, TANGENT},
    {{8, 0, 8}, {8, 0}, UP, TANGENT},   {{8, 0, -8}, {8, 8}, UP, TANGENT},
};

constexpr D3DVERTEXELEMENT9 FLOOR_ELEMENTS[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 20, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 32, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    D3DDECL_END,
};

// The mean colour of the rows [from, to) of the back buffer.
MeanColour meanOfRows(const Picture& picture, int from, int to) {
    // The rectangle takes a height and not an end row: the last 20 rows are from = TARGET_HEIGHT -
    // 20 and a height of 20.
    return meanColour(picture, {0, from, picture.width(), to - from});
}

class FloorDrawingTest : public NativeDeviceTest {
  protected:
    void SetUp() override {
        NativeDeviceTest::SetUp();
        // A failed assertion in the base SetUp returns only from that function, so without this
        // check the code below would go on without a working device.
        ASSERT_FALSE(HasFatalFailure());
        effect = effectFrom(readAsset("normal_mapping.fx"), "normal_mapping.fx");
        ASSERT_NE(effect, nullptr) << errorText;
        ASSERT_EQ(
            D3DXCreateTextureFromFileA(device, VANTOREL_ASSET_DIR "/wood_color_map.jpg", &colorMap),
            D3D_OK);
        ASSERT_EQ(D3DXCreateTextureFromFileA(device, VANTOREL_ASSET_DIR "/wood_normal_map.jpg",
                                             &normalMap),
                  D3D_OK);
        ASSERT_EQ(
            D3DXCreateTexture(device, 2, 2, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &whiteTexture),
            D3D_OK);
        IDirect3DSurface9* surface = nullptr;
        D3DLOCKED_RECT locked = {};
        ASSERT_EQ(whiteTexture->GetSurfaceLevel(0, &surface), D3D_OK);
        ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
        // Pitch is the length of a row in bytes with any padding, so two of them cover the 2 x 2
        // level. All bits set is white in this format.
        std::memset(locked.pBits, 0xFF, static_cast<std::size_t>(locked.Pitch) * 2);
        surface->UnlockRect();
        // GetSurfaceLevel handed out a reference of its own, separate from the one held on the
        // texture.
        surface->Release();
        bindVertices(FLOOR, sizeof FLOOR, sizeof(FloorVertex), FLOOR_ELEMENTS);
        // The aspect ratio is that of the render target, and the cast keeps the division from
        // being done in integers.
        camera.perspective(90.0f, static_cast<float>(TARGET_WIDTH) / TARGET_HEIGHT, 0.1f, 100.0f);
        camera.setBehavior(FirstPerson);
        camera.setPosition({0, 1, 0});
    }

    void TearDown() override {
        // The list gives the effect and the textures their common base type so that one loop can
        // release them, ahead of the base teardown. Those that SetUp did not reach are null.
        for (IUnknown* object :
             std::initializer_list<IUnknown*>{effect, colorMap, normalMap, whiteTexture}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        NativeDeviceTest::TearDown();
    }

    static std::string readAsset(const std::string& name) {
        // A file that cannot be opened gives an empty string and no error of its own.
        std::ifstream file(std::string(VANTOREL_ASSET_DIR) + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // The parameters as the program sets them each frame: the file must take every one.
    void setParameters(IDirect3DTexture9* colorTexture) {
        // The floor's vertices are already world coordinates, so the world matrix is the identity,
        // its inverse transpose is too, and view times projection serves as the full transform.
        D3DXMATRIX identity, viewProjection;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixMultiply(&viewProjection, &camera.getViewMatrix(), &camera.getProjectionMatrix());
        EXPECT_EQ(effect->SetMatrix("worldMatrix", &identity), D3D_OK);
        EXPECT_EQ(effect->SetMatrix("worldInverseTransposeMatrix", &identity), D3D_OK);
        EXPECT_EQ(effect->SetMatrix("worldViewProjectionMatrix", &viewProjection), D3D_OK);
        EXPECT_EQ(effect->SetValue("cameraPos", &camera.getPosition(), 12), D3D_OK);
        // Lights and materials are all shades of grey, so any hue in the picture comes from the
        // colour map.
        const Color4 globalAmbient{0, 0, 0, 1}, white{1, 1, 1, 1};
        const Vector3 lightDir{0, -1, 0}, lightPos{0, 8, 0};
        EXPECT_EQ(effect->SetValue("globalAmbient", &globalAmbient, 16), D3D_OK);
        EXPECT_EQ(effect->SetValue("light.dir", &lightDir, 12), D3D_OK);
        EXPECT_EQ(effect->SetValue("light.pos", &lightPos, 12), D3D_OK);
        EXPECT_EQ(effect->SetValue("light.ambient", &white, 16), D3D_OK);
        EXPECT_EQ(effect->SetValue("light.diffuse", &white, 16), D3D_OK);
        EXPECT_EQ(effect->SetValue("light.specular", &white, 16), D3D_OK);
        EXPECT_EQ(effect->SetFloat("light.spotInnerCone", 0.52359879f), D3D_OK);
        EXPECT_EQ(effect->SetFloat("light.spotOuterCone", 1.74532926f), D3D_OK);
        EXPECT_EQ(effect->SetFloat("light.radius", 16.0f), D3D_OK);
        // Specular is black here, which switches the highlight off unless a test sets another
        // colour afterwards.
        const Color4 ambient{0.2f, 0.2f, 0.2f, 1}, diffuse{0.8f, 0.8f, 0.8f, 1}, black{0, 0, 0, 1};
        EXPECT_EQ(effect->SetValue("material.ambient", &ambient, 16), D3D_OK);
        EXPECT_EQ(effect->SetValue("material.diffuse", &diffuse, 16), D3D_OK);
        EXPECT_EQ(effect->SetValue("material.emissive", &black, 16), D3D_OK);
        EXPECT_EQ(effect->SetValue("material.specular", &black, 16), D3D_OK);
        EXPECT_EQ(effect->SetFloat("material.shininess", 0.0f), D3D_OK);
        EXPECT_EQ(effect->SetTexture("colorMapTexture", colorTexture), D3D_OK);
        EXPECT_EQ(effect->SetTexture("normalMapTexture", normalMap), D3D_OK);
    }

    Picture drawnFloor(IDirect3DTexture9* colorTexture) {
        // Every parameter is set again on each call, so a value changed by hand before it, such as
        // the specular colour, is lost.
        setParameters(colorTexture);
        clear();
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(effect->SetTechnique(effect->GetTechniqueByName("NormalMappingSpotLighting")),
                  D3D_OK);
        drawWith(effect, 2);
        device->EndScene();
        return backBuffer();
    }

    ID3DXEffect* effect = nullptr;
    IDirect3DTexture9* colorMap = nullptr;
    IDirect3DTexture9* normalMap = nullptr;
    IDirect3DTexture9* whiteTexture = nullptr;
};

// With the camera looking level, the horizon falls on the middle row.
constexpr UINT HORIZON = TARGET_HEIGHT / 2;

}  // namespace

TEST_F(FloorDrawingTest, FromTheStartTheWoodFloorIsBrightestNearTheLightAndFadesAway) {
    Picture pixels = drawnFloor(colorMap);
    // The bands stay clear of the horizon: the sky stops 2 rows above it and the far floor starts
    // 4 rows below it and spans 10 rows.
    MeanColour sky = meanOfRows(pixels, 0, HORIZON - 2);
    MeanColour near = meanOfRows(pixels, TARGET_HEIGHT - 20, TARGET_HEIGHT);
    MeanColour far = meanOfRows(pixels, HORIZON + 4, HORIZON + 14);
    EXPECT_EQ(sky.brightness(), 0.0) << "nothing above the horizon";
    EXPECT_GT(near.brightness(), 40.0) << "the floor below the camera is lit";
    EXPECT_GT(near.brightness(), 2.0 * far.brightness()) << "light fades with distance";
    EXPECT_GT(near.r, 1.2 * near.g) << "wood is red-brown";
    EXPECT_GT(near.g, 1.2 * near.b);
}

TEST_F(FloorDrawingTest, WithoutTheColorMapTheFloorIsGrey) {
    Picture pixels = drawnFloor(whiteTexture);
    MeanColour near = meanOfRows(pixels, TARGET_HEIGHT - 20, TARGET_HEIGHT);
    // A black picture would pass the two grey checks below, so the floor must first be shown to be
    // lit.
    EXPECT_GT(near.brightness(), 40.0);
    EXPECT_NEAR(near.r, near.g, 2.0);
    EXPECT_NEAR(near.g, near.b, 2.0);
}

TEST_F(FloorDrawingTest, SeenFromBelowTheFloorIsCulled) {
    // This mirrors the usual height of 1 to the other side of the floor. The geometry is
    // unchanged, so a fully black picture means that both triangles were culled.
    camera.setPosition({0, -1, 0});
    Picture pixels = drawnFloor(colorMap);
    EXPECT_EQ(meanOfRows(pixels, 0, TARGET_HEIGHT).brightness(), 0.0);
}

TEST_F(FloorDrawingTest,
       TheFloorsSamplersAreTrilinearAndRepeatingAndTheProbesFilterAnisotropically) {
    setParameters(colorMap);
    UINT passes = 0;
    // The samplers are queried with the pass open, so the parameters are set and the pass is begun
    // by hand instead of through drawnFloor.
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(passes, 1u);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    for (GLuint unit : {0u, 1u}) {
        SCOPED_TRACE(unit);
        // The sampler binding is reported for the active unit only, so each unit has to be
        // selected before the query.
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint sampler = 0, minFilter = 0, wrapS = 0, wrapT = 0;
        GLfloat anisotropy = 0;
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        // A sampler object bound to a unit overrides the filter and wrap settings of the texture
        // itself, so these are the values that count.
        ASSERT_NE(sampler, 0);
        glGetSamplerParameteriv(sampler, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_S, &wrapS);
        glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_T, &wrapT);
        glGetSamplerParameterfv(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(wrapS, GL_REPEAT);
        EXPECT_EQ(wrapT, GL_REPEAT);
        EXPECT_EQ(anisotropy, 1.0f) << "the driver's own anisotropic filter is not used";
    }
    // Puts back unit 0, since the loop ends with unit 1 active.
    glActiveTexture(GL_TEXTURE0);
    effect->EndPass();
    effect->End();
}

TEST_F(FloorDrawingTest, AShininessOfZeroGivesNoHighlightWhateverTheSpecularColour) {
    Picture matte = drawnFloor(colorMap);
    const Color4 white{1, 1, 1, 1};
    setParameters(colorMap);
    // This must follow setParameters, which would otherwise put black back. Any base raised to the
    // power 0 is 1, so a highlight computed plainly from a shininess of zero would brighten the
    // floor everywhere instead of vanishing.
    ASSERT_EQ(effect->SetValue("material.specular", &white, 16), D3D_OK);
    clear();
    // Drawn directly, because drawnFloor would reset the specular colour. The technique it
    // selected for the matte picture is still current.
    drawWith(effect, 2);
    Picture shiny = backBuffer();
    EXPECT_EQ(meanOfRows(shiny, 0, TARGET_HEIGHT).brightness(),
              meanOfRows(matte, 0, TARGET_HEIGHT).brightness());
}
