// SPDX-License-Identifier: Zlib
#pragma once

// The rendering device both drawing backends share: a GL context (made current by the backend
// for the device's life) that draws into a framebuffer object of its own, multisampled when
// asked, resolved into the window's framebuffer on Present. A backend derives from it for its
// window: the window's size, full screen, whether the context was lost, and the swap.
// Backend-internal: app code never sees this header.
//
// Render target: the device's framebuffer (renderFramebuffer()) is bound as GL_FRAMEBUFFER at
// all times outside Present, so every draw lands in the back buffer. Reset keeps the same GL
// context and only remakes the framebuffer's renderbuffers, so textures, buffers, programs and
// vertex arrays made on the device survive it.
//
// Size: a back buffer asked for beyond what GL can draw or the memory one may take
// (back_buffer_size.h) is made as large as they allow, in the same shape, and the parameters
// say the size made; Present stretches it over the window.
//
// Loss: while the backend reports its context lost the device is lost; once the context is
// back, only Reset makes the device usable again. Where a lost context takes every GL object
// with it (WebGL), that Reset remakes the device's own objects, its textures, vertex buffers
// and declarations from what they keep in memory, as a managed pool would; effects and fonts
// remake theirs in OnResetDevice, seeing the device's context generation move on.
//
// Depth-stencil clears: a clear of depth or stencil over the whole target is only recorded,
// and carried out just before the first thing that reads or writes that buffer (a draw with the
// depth or stencil test on, a clear of part of it), as tiled GPUs do: a frame that never tests
// depth then never writes the buffer's every sample. What the program sees is the same as if
// the clear had happened at once. For the same reason the depth-stencil buffer's storage is
// made only then, where GL allows a framebuffer to take it later; until then Reset has checked
// the pair with a one-pixel buffer, and a draw or clear that cannot make it fails with
// E_OUTOFMEMORY.
//
// Conventions: clip depth runs 0 to 1 as the effects write it. Default render states: depth
// test on with GL_LEQUAL, depth writes on, blending off, back faces culled, front faces
// clockwise as the viewer sees them. Between its calls the device keeps the scissor and
// stencil tests off, colour writes on, texture unit 0 active and the viewport over the back
// buffer; what changes one of them inside a call puts it back.
//
// Overlays: on a multisampled back buffer an overlay draw (the font's text) is recorded
// instead of drawn. Whatever touches the back buffer next (a Clear, a draw, a read, a Reset,
// a new layout of the font, its release) first draws what is recorded onto the back buffer,
// in order; Present draws what is still recorded after the resolve, onto the window's
// single-sampled framebuffer, which blends a quarter of the samples for the same picture
// within rounding: an overlay's quads lie on whole pixels, so each pixel's samples are all
// covered or none, and blending is linear in the destination. A back buffer read after such a
// Present lacks the overlay, as the discard swap effect allows.

#include <optional>
#include <vector>

#include "gl_api.h"
#include "platform/common/ref_counted.h"
#include "platform/direct3d.h"
#include "platform/gl/geometry.h"
#include "platform/gl/gl_helpers.h"
#include "platform/gl/resolve_draw.h"

// An object of the device whose GL names die with a lost context: the device remakes it on
// the Reset that follows the loss, forgetting the old names, which no longer name anything.
class ContextObject {
  public:
    virtual void remake() = 0;

  protected:
    ~ContextObject() = default;
};

// A draw over the back buffer that can wait for Present (see Overlays above).
class OverlayDraw {
  public:
    // Draws in colour over the bound draw framebuffer, whose size is the back buffer's,
    // setting the state it needs: the device saved the state that SavedDrawState holds and
    // puts it back afterwards.
    virtual void drawOverlay(D3DCOLOR color) = 0;

  protected:
    ~OverlayDraw() = default;
};

class GlDevice : public RefCounted<IDirect3DDevice9> {
  public:
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    // Defined with the back buffer's surface (back_buffer.cpp).
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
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
    // The render states and program in use, as the device and its objects set them.
    RenderStateCache renderStates;

    UINT backBufferWidth() const { return parameters_.BackBufferWidth; }
    UINT backBufferHeight() const { return parameters_.BackBufferHeight; }
    GLuint renderFramebuffer() const { return target_.framebuffer; }
    // Copies what has been drawn into 4 * width * height bytes: rows from the top down,
    // B, G, R, A bytes a pixel. False while the device is lost or when GL fails the read.
    bool readBackBuffer(BYTE* pixels);
    // Puts back the default render states (see above).
    void applyDefaultRenderStates();

    // What a use of the back buffer touches, which decides how much held-back work it needs.
    enum class BackBufferUse {
        // Colour only: a read, a whole clear, an overlay draw, or a change to what a recorded
        // overlay reads.
        color,
        // A draw: depth and stencil too, when the bound state turns their test on.
        draw,
        // A clear of rectangles of depth or stencil.
        depthStencil,
    };
    // Carries out, in order, the work held back until the back buffer is touched: draws the
    // recorded overlays, which lie under whatever comes next, then, when the use reads or
    // writes depth or stencil, makes the depth-stencil storage and carries out the held-back
    // clear. Every use of the back buffer calls this first. False when the storage could not
    // be made: the use must not go ahead.
    bool settleBackBuffer(BackBufferUse use);
    // Draws the overlay in colour over the back buffer, or records it to be drawn later (see
    // Overlays above). What the draw reads must stay as it is until settleBackBuffer() has run.
    void drawOverlay(OverlayDraw& overlay, D3DCOLOR color);

    // Objects of the device that a lost context takes with it, from their making to their end.
    void track(ContextObject* object);
    void untrack(ContextObject* object);
    // Moves on each time the device remade its objects after a lost context took them.
    unsigned contextGeneration() const { return contextGeneration_; }

  protected:
    GlDevice();
    ~GlDevice() override;

    // Makes the back buffer the parameters ask for; the backend's create calls it once.
    HRESULT applyPresentParameters(D3DPRESENT_PARAMETERS* parameters);
    // Frees the device's framebuffers and its resolve draw while the backend's context is
    // still current.
    void freeFramebuffers();

    // The device's window, which Present may name and the parameters must.
    virtual HWND deviceWindow() = 0;
    // The window's client size in pixels, for back-buffer sides left 0.
    virtual void clientSize(int& width, int& height) = 0;
    // Windowed or full screen, and the presentation interval, as the parameters ask; false
    // when the window system refused.
    virtual bool applyPresentationMode(const D3DPRESENT_PARAMETERS& parameters) = 0;
    // Whether the context is lost now, or was lost since the last call.
    virtual bool contextLost() = 0;
    // Whether a lost context took the GL objects with it, so that they must be made again.
    virtual bool lossTakesObjects() = 0;
    // The window's framebuffer size to present into, or false when nothing is to be presented.
    virtual bool presentationSize(int& width, int& height) = 0;
    // Shows what was blitted into the window's framebuffer.
    virtual void swapBuffers() = 0;

  private:
    struct Framebuffer {
        GLuint framebuffer = 0;
        GLuint color = 0;
        bool colorIsTexture = false;  // a multisampled texture, else a renderbuffer
        bool withDepthStencil = false;
        // Made when a draw or a clear first needs it, so that a back buffer whose frames never
        // test depth or stencil never holds its storage; 0 until then.
        GLuint depthStencil = 0;
        GLsizei samples = 0;
        GLsizei width = 0;
        GLsizei height = 0;
    };

    bool validPresentParameters(const D3DPRESENT_PARAMETERS& parameters);
    static bool makeFramebuffer(Framebuffer& target, GLsizei width, GLsizei height, GLsizei samples,
                                bool withDepthStencil);
    static bool buildFramebuffer(Framebuffer& target, GLsizei width, GLsizei height,
                                 GLsizei samples, bool withDepthStencil, bool colorTexture);
    static void freeFramebuffer(Framebuffer& target);
    GLuint singleSampledBackBuffer();
    void resolveInto(GLint windowWidth, GLint windowHeight);
    // What one clear writes; an empty value leaves that buffer as it is.
    struct ClearValues {
        std::optional<D3DCOLOR> color;
        std::optional<GLfloat> depth;
        std::optional<GLint> stencil;
    };

    // Draws what is recorded onto the back buffer, in the order recorded.
    void drawRecordedOverlays();
    void issueRecordedOverlays();
    std::optional<GLint> stencilToClear(DWORD rectCount, DWORD flags, DWORD stencil) const;
    void noteStencilCleared(DWORD rectCount, GLint stencil);
    void clearNow(DWORD rectCount, const D3DRECT* rects, const ClearValues& values) const;
    void holdBackDepthStencilClear(const ClearValues& values);
    bool makeDepthStencilStorage();
    // Before depth or stencil is read or written in part: false when the depth-stencil
    // buffer's storage could not be made.
    bool readyDepthStencil();
    // Whether a draw in the bound state reads or writes depth or stencil that are not ready.
    bool drawNeedsDepthStencil() const;
    void remakeLostObjects();
    void seedRenderStates();
    GLuint programInUse() const;

    D3DPRESENT_PARAMETERS parameters_ = {};
    Framebuffer target_;
    // A single-sampled copy a multisampled back buffer is resolved into, when it cannot be
    // blitted into the window as it is (a multisampled blit cannot scale).
    Framebuffer resolved_;
    // What resolves a multisampled colour texture into a window of its size.
    ResolveDraw resolveDraw_;
    bool inScene_ = false;
    // The context was seen lost: the device is lost until the context is back.
    bool contextLost_ = false;
    // A Reset failed or the context came back: only Reset can make the device usable.
    bool awaitingReset_ = false;
    // The context came back without the GL objects: the next Reset remakes them.
    bool objectsLost_ = false;
    unsigned contextGeneration_ = 0;
    std::vector<ContextObject*> contextObjects_;
    struct RecordedOverlay {
        OverlayDraw* overlay;
        D3DCOLOR color;
    };
    // Overlay draws waiting for Present, in order; the vector keeps its capacity, so a
    // frame's records cost no allocation.
    std::vector<RecordedOverlay> recordedOverlays_;
    // The one stencil value the whole depth-stencil buffer holds, or nothing once its parts
    // differ. Only Clear writes stencil on this device: no state it offers turns the stencil
    // test on.
    std::optional<GLint> uniformStencil_;
    // The depth and stencil of whole-target clears not carried out yet (never a colour): as far
    // as anyone can see, the buffer holds them.
    ClearValues heldBackClear_;
};

// The GL device behind a device interface, or null when it is another kind.
GlDevice* glDevice(IDirect3DDevice9* device);
