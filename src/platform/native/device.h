// SPDX-License-Identifier: Zlib
#pragma once

// The native rendering device: an OpenGL 3.3 core context on the application window that
// draws into a framebuffer object (multisampled when asked) and resolves it into the window
// on Present. Native-internal: app code never sees this header.
//
// Context: the device's GL context is made current on the calling thread by CreateDevice and
// stays current until the device is freed. The program draws from one thread only, so code
// that makes GL calls for the device needs no make-current of its own.
//
// Render target: the device's framebuffer (renderFramebuffer()) is bound as
// GL_FRAMEBUFFER at all times outside Present, so every draw lands in the back buffer.
// Reset keeps the same GL context and only recreates the framebuffer's renderbuffers, so
// textures, buffers, programs and vertex arrays made on the device survive it.
//
// Size: a back buffer asked for beyond what GL can draw or the memory one may take
// (size_limits.h) is made as large as they allow, in the same shape, and the parameters say
// the size made; Present stretches it over the client area. Present draws nothing into a
// window beyond the client size limit, which the backend sizes back.
//
// Conventions: clip depth runs 0 to 1 (glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE)).
// Default render states: depth test on with GL_LEQUAL, depth writes on, blending off, back
// faces culled, front faces clockwise as the viewer sees them.

#include <SDL.h>
#include <epoxy/gl.h>

#include <optional>

#include "platform/direct3d.h"
#include "platform/native/backend.h"
#include "platform/native/geometry.h"
#include "platform/native/ref_counted.h"

class NativeDevice final : public RefCounted<IDirect3DDevice9> {
  public:
    // Makes the context and the back buffer for window; fills a zero back-buffer width or
    // height in parameters from the window's client size. Returns null with result set on
    // failure (D3DERR_NOTAVAILABLE when no GL 3.3 context can be had).
    static NativeDevice* create(NativeWindow& window, D3DPRESENT_PARAMETERS* parameters,
                                HRESULT* result);

    NativeDevice(const NativeDevice&) = delete;
    NativeDevice& operator=(const NativeDevice&) = delete;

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

    // The geometry's own state (vertex array, bound declaration and stream).
    GeometryState geometry;

    UINT backBufferWidth() const { return parameters_.BackBufferWidth; }
    UINT backBufferHeight() const { return parameters_.BackBufferHeight; }
    GLuint renderFramebuffer() const { return target_.framebuffer; }
    // Puts back the default render states (see above); an effect calls this when it ends.
    void applyDefaultRenderStates();

    // Where TestCooperativeLevel reads the context's reset status (a glGetGraphicsResetStatus
    // value). A GPU reset cannot be produced on a software renderer, so tests put their own
    // reader here; by default it asks GL when the context supports robustness.
    GLenum (*readResetStatus)() = nullptr;

  private:
    struct Framebuffer {
        GLuint framebuffer = 0;
        GLuint color = 0;
        GLuint depthStencil = 0;
        GLsizei samples = 0;
        GLsizei width = 0;
        GLsizei height = 0;
    };

    NativeDevice(NativeWindow& window, SDL_GLContext context);
    ~NativeDevice();

    void makeContextCurrent();
    HRESULT applyPresentParameters(D3DPRESENT_PARAMETERS* parameters);
    bool validPresentParameters(const D3DPRESENT_PARAMETERS& parameters) const;
    bool applyPresentationMode(const D3DPRESENT_PARAMETERS& parameters);
    static bool makeFramebuffer(Framebuffer& target, GLsizei width, GLsizei height, GLsizei samples,
                                bool withDepthStencil);
    static void freeFramebuffer(Framebuffer& target);
    void resolveInto(GLint windowWidth, GLint windowHeight);
    std::optional<GLint> stencilToClear(DWORD rectCount, DWORD flags, DWORD stencil) const;
    void noteStencilCleared(DWORD rectCount, GLint stencil);

    NativeWindow& window_;
    SDL_GLContext context_;
    D3DPRESENT_PARAMETERS parameters_ = {};
    Framebuffer target_;
    // A single-sampled copy, used only when a multisampled back buffer is presented into a
    // window of another size (a multisampled blit cannot scale).
    Framebuffer resolved_;
    bool inScene_ = false;
    // A context reset was seen: the device is lost until the status clears.
    bool contextLost_ = false;
    // A Reset failed or a context reset cleared: only Reset can make the device usable.
    bool awaitingReset_ = false;
    // The one stencil value the whole depth-stencil buffer holds, or nothing once its parts
    // differ. Only Clear writes stencil on this device: no state it offers turns the stencil
    // test on.
    std::optional<GLint> uniformStencil_;
};

// The native device behind a device interface, or null when it is another kind.
NativeDevice* nativeDevice(IDirect3DDevice9* device);
