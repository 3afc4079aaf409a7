// SPDX-License-Identifier: Zlib
#include "platform/web/device.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

std::vector<GLint> renderbufferSampleCounts(GLenum internalFormat) {
    // The browser answers only GL_SAMPLES, highest first; unused entries stay 0.
    std::vector<GLint> samples(16, 0);
    glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_SAMPLES,
                          static_cast<GLsizei>(samples.size()), samples.data());
    samples.erase(std::remove(samples.begin(), samples.end(), 0), samples.end());
    return samples;
}

GLint maxTextureAnisotropy() {
    const WebBackend* backend = webBackend();
    if (backend == nullptr || !backend->anisotropyAvailable) {
        return 0;
    }
    GLfloat anisotropy = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    return static_cast<GLint>(anisotropy);
}

bool glReportedError() {
    bool reported = false;
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
        reported = true;
    }
    return reported;
}

WebDevice* WebDevice::create(WebWindow& window, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context,
                             D3DPRESENT_PARAMETERS* parameters, HRESULT* result) {
    WebDevice* device = new WebDevice(window, context);
    *result = device->applyPresentParameters(parameters);
    if (FAILED(*result)) {
        device->Release();
        return nullptr;
    }
    return device;
}

WebDevice::WebDevice(WebWindow& window, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context)
    : window_(window), context_(context) {
    applyDefaultRenderStates();
}

WebDevice::~WebDevice() {
    emscripten_webgl_make_context_current(context_);
    freeFramebuffer(resolved_);
    freeFramebuffer(target_);
    // A released device gives the page back from full screen.
    leaveFullScreen();
}

WebDevice* webDevice(IDirect3DDevice9* device) {
    return dynamic_cast<WebDevice*>(device);
}

void WebDevice::applyDefaultRenderStates() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
}

HRESULT WebDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const GLint anisotropy = maxTextureAnisotropy();
    caps->RasterCaps = anisotropy > 0 ? D3DPRASTERCAPS_ANISOTROPY : 0;
    caps->MaxAnisotropy = static_cast<DWORD>(std::max(anisotropy, 1));
    return D3D_OK;
}

// A lost WebGL context takes every object with it; the device stays lost while it is.
HRESULT WebDevice::TestCooperativeLevel() {
    return emscripten_is_webgl_context_lost(context_) ? D3DERR_DEVICELOST : D3D_OK;
}

HRESULT WebDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
    if (emscripten_is_webgl_context_lost(context_)) {
        return D3DERR_DEVICELOST;
    }
    return applyPresentParameters(parameters);
}

static GLsizei sampleCount(D3DMULTISAMPLE_TYPE type) {
    return type == D3DMULTISAMPLE_NONE ? 0 : static_cast<GLsizei>(type);
}

static bool offersSamples(GLenum format, GLsizei samples) {
    const std::vector<GLint> counts = renderbufferSampleCounts(format);
    return std::find(counts.begin(), counts.end(), samples) != counts.end();
}

bool WebDevice::validPresentParameters(const D3DPRESENT_PARAMETERS& parameters) const {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    const bool formatKnown = parameters.BackBufferFormat == D3DFMT_X8R8G8B8 ||
                             parameters.BackBufferFormat == D3DFMT_A8R8G8B8 ||
                             (parameters.Windowed && parameters.BackBufferFormat == D3DFMT_UNKNOWN);
    const bool depthKnown =
        !parameters.EnableAutoDepthStencil || parameters.AutoDepthStencilFormat == D3DFMT_D24S8;
    const GLsizei samples = sampleCount(parameters.MultiSampleType);
    const bool samplesKnown =
        parameters.MultiSampleQuality == 0 &&
        (samples == 0 ||
         (samples >= 2 && samples <= 16 && offersSamples(GL_RGBA8, samples) &&
          (!parameters.EnableAutoDepthStencil || offersSamples(GL_DEPTH24_STENCIL8, samples))));
    const HWND window = windowHandle(window_);
    return formatKnown && depthKnown && samplesKnown && parameters.BackBufferCount <= 1 &&
           (parameters.hDeviceWindow == nullptr || parameters.hDeviceWindow == window) &&
           parameters.BackBufferWidth <= static_cast<UINT>(largest) &&
           parameters.BackBufferHeight <= static_cast<UINT>(largest);
}

// Full screen is the browser's to grant; the page follows whatever it decides.
HRESULT WebDevice::applyPresentParameters(D3DPRESENT_PARAMETERS* parameters) {
    if (parameters == nullptr || !validPresentParameters(*parameters)) {
        return D3DERR_INVALIDCALL;
    }
    if (parameters->Windowed) {
        leaveFullScreen();
    } else if (!requestFullScreen()) {
        return D3DERR_NOTAVAILABLE;
    }
    D3DPRESENT_PARAMETERS applied = *parameters;
    if (applied.BackBufferWidth == 0) {
        applied.BackBufferWidth =
            static_cast<UINT>(std::max<LONG>(window_.rect.right - window_.rect.left, 1));
    }
    if (applied.BackBufferHeight == 0) {
        applied.BackBufferHeight =
            static_cast<UINT>(std::max<LONG>(window_.rect.bottom - window_.rect.top, 1));
    }
    Framebuffer next;
    if (!makeFramebuffer(next, static_cast<GLsizei>(applied.BackBufferWidth),
                         static_cast<GLsizei>(applied.BackBufferHeight),
                         sampleCount(applied.MultiSampleType), applied.EnableAutoDepthStencil)) {
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
        return E_OUTOFMEMORY;
    }
    freeFramebuffer(resolved_);
    freeFramebuffer(target_);
    target_ = next;
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    glViewport(0, 0, target_.width, target_.height);
    if (target_.depthStencil != 0) {
        Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    }
    applied.BackBufferCount = 1;
    parameters_ = applied;
    *parameters = applied;
    return D3D_OK;
}

static GLuint makeRenderbuffer(GLenum format, GLsizei width, GLsizei height, GLsizei samples) {
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    if (samples > 0) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return renderbuffer;
}

bool WebDevice::makeFramebuffer(Framebuffer& target, GLsizei width, GLsizei height, GLsizei samples,
                                bool withDepthStencil) {
    glReportedError();
    target = Framebuffer();
    target.width = width;
    target.height = height;
    target.samples = samples;
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    target.color = makeRenderbuffer(GL_RGBA8, width, height, samples);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.color);
    if (withDepthStencil) {
        target.depthStencil = makeRenderbuffer(GL_DEPTH24_STENCIL8, width, height, samples);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  target.depthStencil);
    }
    const bool complete =
        glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && !glReportedError();
    if (!complete) {
        freeFramebuffer(target);
    }
    return complete;
}

void WebDevice::freeFramebuffer(Framebuffer& target) {
    if (target.framebuffer != 0) {
        glDeleteFramebuffers(1, &target.framebuffer);
    }
    if (target.color != 0) {
        glDeleteRenderbuffers(1, &target.color);
    }
    if (target.depthStencil != 0) {
        glDeleteRenderbuffers(1, &target.depthStencil);
    }
    target = Framebuffer();
}

static void clearColor(D3DCOLOR color) {
    const auto channel = [color](int shift) {
        return static_cast<GLfloat>((color >> shift) & 0xFF) / 255.0f;
    };
    glClearColor(channel(16), channel(8), channel(0), channel(24));
}

// Rectangles count from the top-left corner, GL's scissor from the bottom-left one.
static void clearRect(const D3DRECT& rect, GLsizei height, GLbitfield mask) {
    if (rect.x2 <= rect.x1 || rect.y2 <= rect.y1) {
        return;
    }
    glScissor(rect.x1, height - rect.y2, rect.x2 - rect.x1, rect.y2 - rect.y1);
    glClear(mask);
}

// Clears whatever the current write masks say, so they are opened for the clear and put back.
HRESULT WebDevice::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                         float z, DWORD stencil) {
    const DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    const bool needsDepth = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0;
    if (flags == 0 || (flags & ~known) != 0 || (needsDepth && target_.depthStencil == 0) ||
        (rectCount > 0 && rects == nullptr)) {
        return D3DERR_INVALIDCALL;
    }
    GLboolean colorMask[4];
    GLboolean depthMask = GL_TRUE;
    GLint stencilMask = 0;
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);

    GLbitfield mask = 0;
    if ((flags & D3DCLEAR_TARGET) != 0) {
        clearColor(color);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_ZBUFFER) != 0) {
        glClearDepthf(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_STENCIL) != 0) {
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (rectCount == 0) {
        glDisable(GL_SCISSOR_TEST);
        glClear(mask);
    } else {
        glEnable(GL_SCISSOR_TEST);
        for (DWORD i = 0; i < rectCount; ++i) {
            clearRect(rects[i], target_.height, mask);
        }
    }
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    glDepthMask(depthMask);
    glStencilMask(static_cast<GLuint>(stencilMask));
    if (scissor == GL_TRUE) {
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    return D3D_OK;
}

HRESULT WebDevice::BeginScene() {
    if (inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = true;
    return D3D_OK;
}

HRESULT WebDevice::EndScene() {
    if (!inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = false;
    return D3D_OK;
}

// A multisampled blit can neither scale nor change the format, and the canvas has no alpha:
// a multisampled back buffer is first resolved at its own size, then copied into the canvas.
void WebDevice::resolveInto(GLint canvasWidth, GLint canvasHeight) {
    const bool sameSize = canvasWidth == target_.width && canvasHeight == target_.height;
    GLuint source = target_.framebuffer;
    if (target_.samples > 0) {
        if (resolved_.width != target_.width || resolved_.height != target_.height) {
            freeFramebuffer(resolved_);
            makeFramebuffer(resolved_, target_.width, target_.height, 0, false);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_.framebuffer);
        glBlitFramebuffer(0, 0, target_.width, target_.height, 0, 0, target_.width, target_.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = resolved_.framebuffer;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, target_.width, target_.height, 0, 0, canvasWidth, canvasHeight,
                      GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
}

// The whole back buffer into the canvas; the browser shows it once the program yields.
HRESULT WebDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                           const RGNDATA* dirtyRegion) {
    if (sourceRect != nullptr || destRect != nullptr || dirtyRegion != nullptr ||
        (destWindow != nullptr && destWindow != windowHandle(window_))) {
        return D3DERR_INVALIDCALL;
    }
    if (emscripten_is_webgl_context_lost(context_)) {
        return D3DERR_DEVICELOST;
    }
    int canvasWidth = 0;
    int canvasHeight = 0;
    emscripten_webgl_get_drawing_buffer_size(context_, &canvasWidth, &canvasHeight);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    if (canvasWidth > 0 && canvasHeight > 0) {
        resolveInto(canvasWidth, canvasHeight);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    if (scissor == GL_TRUE) {
        glEnable(GL_SCISSOR_TEST);
    }
    // The page's count of presented frames, for whoever watches the page.
    EM_ASM({ Module.presentedFrames = (Module.presentedFrames | 0) + 1; });
    return D3D_OK;
}
