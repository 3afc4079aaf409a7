// SPDX-License-Identifier: Zlib
#include <cstring>

#include "native_device_fixture.h"

namespace {

// Checks that the device carries out valid vertex declarations, buffer locks and draws and answers
// D3DERR_INVALIDCALL to bad ones. The drawing tests keep their effect in the fixture, so that
// TearDown releases it before the device, bind the full-screen quad and try draws through
// drawInPass. That quad is six vertices of 12 bytes, 72 in all, and the draws past its end are
// measured against this.
class GeometryTest : public NativeDeviceTest {
  protected:
    void TearDown() override {
        if (effect != nullptr) {
            effect->Release();
        }
        NativeDeviceTest::TearDown();
    }

    // The result of drawing inside the effect's pass.
    HRESULT drawInPass(D3DPRIMITIVETYPE type, UINT start, UINT triangles) {
        UINT passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        // The result is kept until the pass and the effect are closed, so a refused draw still
        // leaves the effect ready for the next call.
        HRESULT result = device->DrawPrimitive(type, start, triangles);
        effect->EndPass();
        effect->End();
        return result;
    }

    ID3DXEffect* effect = nullptr;
};

}  // namespace

TEST_F(GeometryTest, DeclarationsTakeFloatElementsOfOneStreamWithDistinctUsages) {
    // Every refused case starts from this valid element and spoils one thing, so the refusal can
    // have no other cause.
    const D3DVERTEXELEMENT9 position = POSITION_ONLY[0];
    D3DVERTEXELEMENT9 otherStream = position;
    otherStream.Stream = 1;
    D3DVERTEXELEMENT9 notFloats = position;
    notFloats.Type = D3DDECLTYPE_UNUSED;
    const struct {
        const char* what;
        std::vector<D3DVERTEXELEMENT9> elements;
    } refused[] = {
        {"no elements", {D3DDECL_END}},
        {"a second stream", {otherStream, D3DDECL_END}},
        {"an element of no float type", {notFloats, D3DDECL_END}},
        {"one usage twice", {position, position, D3DDECL_END}},
    };
    for (const auto& declarationCase : refused) {
        // The pointer starts out as a non-null dummy that is never followed, so the null check
        // below proves that the failed call wrote to it.
        IDirect3DVertexDeclaration9* made = reinterpret_cast<IDirect3DVertexDeclaration9*>(1);
        EXPECT_EQ(device->CreateVertexDeclaration(declarationCase.elements.data(), &made),
                  D3DERR_INVALIDCALL)
            << declarationCase.what;
        EXPECT_EQ(made, nullptr) << declarationCase.what;
    }
    EXPECT_EQ(device->SetStreamSource(1, nullptr, 0, 12), D3DERR_INVALIDCALL);
}

TEST_F(GeometryTest, LocksStayInsideTheBufferAndKeepWhatWasWritten) {
    IDirect3DVertexBuffer9* vertices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateVertexBuffer(288, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
    void* data = nullptr;
    // 200 + 100 = 300 runs past the 288 bytes. The next call starts past the end, at 289.
    EXPECT_EQ(vertices->Lock(200, 100, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vertices->Lock(289, 0, &data, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(vertices->Lock(280, 0, &data, 0), D3D_OK) << "size 0 runs to the end";
    // The refused lock must also leave data alone, since the copy below still writes through it.
    EXPECT_EQ(vertices->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL) << "already locked";
    // Seven characters and the closing zero make 8 bytes, just what is left from 280 to 288.
    std::memcpy(data, "8 bytes", 8);
    ASSERT_EQ(vertices->Unlock(), D3D_OK);
    EXPECT_EQ(vertices->Unlock(), D3DERR_INVALIDCALL);
    ASSERT_EQ(vertices->Lock(0, 288, &data, 0), D3D_OK);
    EXPECT_EQ(std::memcmp(static_cast<char*>(data) + 280, "8 bytes", 8), 0);
    vertices->Unlock();
    vertices->Release();
}

TEST_F(GeometryTest, DrawsReadOnlyVerticesTheBufferHolds) {
    effect = effectFrom(WHITE_EFFECT);
    ASSERT_NE(effect, nullptr) << errorText;
    bindFullScreenQuad();
    clear();
    EXPECT_EQ(drawInPass(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    EXPECT_EQ(backBuffer().at(10, 10).g, 255);
    // Three triangles need 9 vertices and the quad has 6. In the next call the count fits but the
    // start does not: 1 + 6 = 7.
    EXPECT_EQ(drawInPass(D3DPT_TRIANGLELIST, 0, 3), D3DERR_INVALIDCALL);
    EXPECT_EQ(drawInPass(D3DPT_TRIANGLELIST, 1, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(drawInPass(static_cast<D3DPRIMITIVETYPE>(5), 0, 1), D3DERR_INVALIDCALL);
    // A draw of no triangles is an error here and not an empty success.
    EXPECT_EQ(drawInPass(D3DPT_TRIANGLELIST, 0, 0), D3DERR_INVALIDCALL);
    // A stride that walks off the end of the buffer.
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, 16), D3D_OK);
    // At 16 bytes a vertex the sixth one would start at 5 * 16 = 80, past the 72 bytes held.
    EXPECT_EQ(drawInPass(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);
}

TEST_F(GeometryTest, ReleasedGeometryIsNoLongerDrawn) {
    effect = effectFrom(WHITE_EFFECT);
    ASSERT_NE(effect, nullptr) << errorText;
    bindFullScreenQuad();
    releaseGeometry();
    // Nothing is bound after the release, so the draw must be refused and must not read the freed
    // buffer.
    EXPECT_EQ(drawInPass(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);
}
