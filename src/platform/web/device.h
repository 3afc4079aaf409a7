// SPDX-License-Identifier: Zlib
#pragma once

// The web rendering device: the page's WebGL 2 context, drawing into a framebuffer object of
// its own (multisampled when asked) that Present blits into the canvas. Web-internal.
//
// Conventions as on the desktop device: clip depth 0 to 1 as the effects write it (their
// vertex stages are translated to ES's -1 to 1), depth test on with GL_LEQUAL, depth writes
// on, blending off, back faces culled, front faces clockwise as the viewer sees them.

#include <GLES3/gl3.h>
// The extension header needs the types of the one above.
#include <GLES2/gl2ext.h>
#include <emscripten/html5.h>

#include <vector>

#include "platform/direct3d.h"
#include "platform/native/ref_counted.h"
#include "platform/web/backend.h"

class WebVertexDeclaration;
class WebVertexBuffer;

// What SetVertexDeclaration and SetStreamSource bound, read by DrawPrimitive; the pointers do
// not own (a declaration or buffer unbinds itself when destroyed).
struct WebGeometryState {
    WebVertexDeclaration* declaration = nullptr;
    WebVertexBuffer* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
};

class WebDevice final : public RefCounted<IDirect3DDevice9> {
  public:
    // Fills a zero back-buffer width or height from the canvas; null with result set on
    // failure.
    static WebDevice* create(WebWindow& window, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context,
                             D3DPRESENT_PARAMETERS* parameters, HRESULT* result);

    WebDevice(const WebDevice&) = delete;
    WebDevice& operator=(const WebDevice&) = delete;

    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                    const RGNDATA* dirtyRegion) override;

    // Defined with the geometry (geometry.cpp).
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                            UINT stride) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;

    WebGeometryState geometry;

    UINT backBufferWidth() const { return parameters_.BackBufferWidth; }
    UINT backBufferHeight() const { return parameters_.BackBufferHeight; }
    void applyDefaultRenderStates();

  private:
    struct Framebuffer {
        GLuint framebuffer = 0;
        GLuint color = 0;
        GLuint depthStencil = 0;
        GLsizei samples = 0;
        GLsizei width = 0;
        GLsizei height = 0;
    };

    WebDevice(WebWindow& window, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context);
    ~WebDevice();

    HRESULT applyPresentParameters(D3DPRESENT_PARAMETERS* parameters);
    bool validPresentParameters(const D3DPRESENT_PARAMETERS& parameters) const;
    static bool makeFramebuffer(Framebuffer& target, GLsizei width, GLsizei height, GLsizei samples,
                                bool withDepthStencil);
    static void freeFramebuffer(Framebuffer& target);
    void resolveInto(GLint canvasWidth, GLint canvasHeight);

    WebWindow& window_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
    D3DPRESENT_PARAMETERS parameters_ = {};
    Framebuffer target_;
    // The single-sampled copy a multisampled back buffer is resolved into before presenting.
    Framebuffer resolved_;
    bool inScene_ = false;
};

WebDevice* webDevice(IDirect3DDevice9* device);

// The context's sample counts for a renderbuffer format, as the browser reports them.
std::vector<GLint> renderbufferSampleCounts(GLenum internalFormat);
// The context's highest anisotropy, 0 without the anisotropic filtering extension.
GLint maxTextureAnisotropy();
// Whether GL reported an error since the last call (reads at most a few codes).
bool glReportedError();
