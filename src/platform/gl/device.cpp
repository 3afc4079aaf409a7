// SPDX-License-Identifier: Zlib
#include "platform/gl/device.h"

#include <algorithm>
#include <vector>

#include "platform/gl/back_buffer_size.h"
#include "platform/gl/gl_dialect.h"
#include "platform/gl/gl_helpers.h"

GlDevice::GlDevice() {
    seedRenderStates();
}

// The backend frees the framebuffers while its context is current; nothing is left here.
GlDevice::~GlDevice() = default;

void GlDevice::freeFramebuffers() {
    freeFramebuffer(resolved_);
    freeFramebuffer(target_);
    glDeleteProgram(resolveDraw_.program);
    glDeleteVertexArrays(1, &resolveDraw_.vertexArray);
    resolveDraw_ = ResolveDraw();
}

GlDevice* glDevice(IDirect3DDevice9* device) {
    return dynamic_cast<GlDevice*>(device);
}

// A new context: every cached state is set in GL as the cache holds it, then the defaults.
void GlDevice::seedRenderStates() {
    renderStates.apply(RenderStates());
    applyDefaultRenderStates();
}

void GlDevice::applyDefaultRenderStates() {
    renderStates.setCapability(GL_DEPTH_TEST, true);
    glDepthFunc(GL_LEQUAL);
    renderStates.setDepthWrite(true);
    renderStates.setCapability(GL_BLEND, false);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    // The picture is not mirrored between the two conventions (clip y up on both, rows blitted
    // as they are), so what the viewer sees clockwise is clockwise in GL's window space too.
    renderStates.setCapability(GL_CULL_FACE, true);
    renderStates.setCulling(GL_BACK, GL_CW);
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const GLint anisotropy = maxTextureAnisotropy();
    caps->RasterCaps = anisotropy > 0 ? D3DPRASTERCAPS_ANISOTROPY : 0;
    caps->MaxAnisotropy = static_cast<DWORD>(std::max(anisotropy, 1));
    return D3D_OK;
}

// Lost while the backend reports its context lost; once it is back, only Reset brings the
// device back. A Reset that failed leaves the device waiting for another.
HRESULT GlDevice::TestCooperativeLevel() {
    if (contextLost()) {
        contextLost_ = true;
        return D3DERR_DEVICELOST;
    }
    if (contextLost_) {
        contextLost_ = false;
        awaitingReset_ = true;
        objectsLost_ = lossTakesObjects();
    }
    return awaitingReset_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
    if (contextLost_) {
        return D3DERR_DEVICELOST;
    }
    if (objectsLost_) {
        // What they would draw went with the context.
        recordedOverlays_.clear();
        remakeLostObjects();
    }
    settleBackBuffer(BackBufferUse::color);
    const HRESULT result = applyPresentParameters(parameters);
    awaitingReset_ = FAILED(result);
    return result;
}

void GlDevice::track(ContextObject* object) {
    contextObjects_.push_back(object);
}

void GlDevice::untrack(ContextObject* object) {
    contextObjects_.erase(std::remove(contextObjects_.begin(), contextObjects_.end(), object),
                          contextObjects_.end());
}

// The new context holds nothing and GL's own defaults: the back buffer's old names are
// forgotten (the Reset makes a new one) and every object is made again.
void GlDevice::remakeLostObjects() {
    target_ = Framebuffer();
    resolved_ = Framebuffer();
    resolveDraw_ = ResolveDraw();
    heldBackClear_ = ClearValues();
    seedRenderStates();
    for (ContextObject* object : contextObjects_) {
        object->remake();
    }
    ++contextGeneration_;
    objectsLost_ = false;
}

static GLsizei sampleCount(D3DMULTISAMPLE_TYPE type) {
    return type == D3DMULTISAMPLE_NONE ? 0 : static_cast<GLsizei>(type);
}

static bool offersSamples(GLenum format, GLsizei samples) {
    const std::vector<GLint> counts = renderbufferSampleCounts(format);
    return std::find(counts.begin(), counts.end(), samples) != counts.end();
}

bool GlDevice::validPresentParameters(const D3DPRESENT_PARAMETERS& parameters) {
    const bool formatKnown = parameters.BackBufferFormat == D3DFMT_X8R8G8B8 ||
                             parameters.BackBufferFormat == D3DFMT_A8R8G8B8 ||
                             (parameters.Windowed && parameters.BackBufferFormat == D3DFMT_UNKNOWN);
    const bool depthKnown =
        !parameters.EnableAutoDepthStencil || parameters.AutoDepthStencilFormat == D3DFMT_D24S8;
    const GLsizei samples = sampleCount(parameters.MultiSampleType);
    // One quality level per sample count; the non-maskable type is not offered.
    const bool samplesKnown =
        parameters.MultiSampleQuality == 0 &&
        (samples == 0 ||
         (samples >= 2 && samples <= 16 && offersSamples(GL_RGBA8, samples) &&
          (!parameters.EnableAutoDepthStencil || offersSamples(GL_DEPTH24_STENCIL8, samples))));
    const HWND window = deviceWindow();
    return formatKnown && depthKnown && samplesKnown && parameters.BackBufferCount <= 1 &&
           (parameters.hDeviceWindow == nullptr || parameters.hDeviceWindow == window);
}

// The size asked for, or the client area's where a side is 0, within what GL can draw and the
// memory a back buffer may take.
static PixelSize backBufferSize(const D3DPRESENT_PARAMETERS& parameters, int clientWidth,
                                int clientHeight) {
    const PixelSize asked = {
        parameters.BackBufferWidth != 0 ? parameters.BackBufferWidth
                                        : static_cast<std::uint32_t>(std::max(clientWidth, 1)),
        parameters.BackBufferHeight != 0 ? parameters.BackBufferHeight
                                         : static_cast<std::uint32_t>(std::max(clientHeight, 1))};
    const std::uint64_t bytesPerPixel =
        backBufferBytesPerPixel(static_cast<std::uint32_t>(sampleCount(parameters.MultiSampleType)),
                                parameters.EnableAutoDepthStencil != FALSE);
    return fitWithinLimits(asked, backBufferSideLimit(), bytesPerPixel, BACK_BUFFER_BYTE_LIMIT);
}

// Builds the new back buffer before freeing the old one, so a reset that fails leaves the
// device as it was.
HRESULT GlDevice::applyPresentParameters(D3DPRESENT_PARAMETERS* parameters) {
    if (parameters == nullptr || !validPresentParameters(*parameters)) {
        return D3DERR_INVALIDCALL;
    }
    if (!applyPresentationMode(*parameters)) {
        return D3DERR_NOTAVAILABLE;
    }
    D3DPRESENT_PARAMETERS applied = *parameters;
    int clientWidth = 0;
    int clientHeight = 0;
    clientSize(clientWidth, clientHeight);
    const PixelSize size = backBufferSize(applied, clientWidth, clientHeight);
    applied.BackBufferWidth = size.width;
    applied.BackBufferHeight = size.height;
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
    // A new depth-stencil buffer holds anything; cleared, its stencil holds one known value.
    // A clear held back for the old buffer went with it.
    uniformStencil_.reset();
    heldBackClear_ = ClearValues();
    if (target_.withDepthStencil) {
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

// Whether the bound framebuffer is complete with a one-pixel depth-stencil buffer of that
// format and samples beside its colour; the probe goes again either way.
static bool completeWithOnePixelDepthStencil(GLsizei samples) {
    GLuint probe = makeRenderbuffer(GL_DEPTH24_STENCIL8, 1, 1, samples);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, probe);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &probe);
    return complete;
}

// A multisampled colour is a texture where GL has them, unless GL cannot make a complete
// framebuffer of it with the depth-stencil renderbuffer; then it is a renderbuffer too.
bool GlDevice::makeFramebuffer(Framebuffer& target, GLsizei width, GLsizei height, GLsizei samples,
                               bool withDepthStencil) {
    return (samples > 0 &&
            buildFramebuffer(target, width, height, samples, withDepthStencil, true)) ||
           buildFramebuffer(target, width, height, samples, withDepthStencil, false);
}

bool GlDevice::buildFramebuffer(Framebuffer& target, GLsizei width, GLsizei height, GLsizei samples,
                                bool withDepthStencil, bool colorTexture) {
    glReportedError();
    target = Framebuffer();
    target.width = width;
    target.height = height;
    target.samples = samples;
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    target.color = colorTexture ? attachMultisampleColorTexture(width, height, samples) : 0;
    target.colorIsTexture = target.color != 0;
    if (colorTexture && !target.colorIsTexture) {
        freeFramebuffer(target);
        return false;
    }
    if (!target.colorIsTexture) {
        target.color = makeRenderbuffer(GL_RGBA8, width, height, samples);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  target.color);
    }
    target.withDepthStencil = withDepthStencil;
    // Where GL takes attachments of different sizes, the storage waits for its first use;
    // elsewhere it comes with the framebuffer.
    if (withDepthStencil && !completeWithOnePixelDepthStencil(samples)) {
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

void GlDevice::freeFramebuffer(Framebuffer& target) {
    if (target.framebuffer != 0) {
        glDeleteFramebuffers(1, &target.framebuffer);
    }
    if (target.color != 0 && target.colorIsTexture) {
        glDeleteTextures(1, &target.color);
    } else if (target.color != 0) {
        glDeleteRenderbuffers(1, &target.color);
    }
    if (target.depthStencil != 0) {
        glDeleteRenderbuffers(1, &target.depthStencil);
    }
    target = Framebuffer();
}

static void clearColor(D3DCOLOR color) {
    glClearColor(colorChannel(color, 16), colorChannel(color, 8), colorChannel(color, 0),
                 colorChannel(color, 24));
}

// Rectangles count from the top-left corner, GL's scissor from the bottom-left one.
static void clearRect(const D3DRECT& rect, GLsizei height, GLbitfield mask) {
    if (rect.x2 <= rect.x1 || rect.y2 <= rect.y1) {
        return;
    }
    glScissor(rect.x1, height - rect.y2, rect.x2 - rect.x1, rect.y2 - rect.y1);
    glClear(mask);
}

// The stencil value a clear writes: its own when it clears the stencil. A depth clear of the
// whole target writes the value the stencil already holds everywhere, where there is one: the
// stencil reads the same afterwards, and the driver fills whole depth-stencil values instead
// of reading and rewriting every sample to keep its stencil bits.
std::optional<GLint> GlDevice::stencilToClear(DWORD rectCount, DWORD flags, DWORD stencil) const {
    if ((flags & D3DCLEAR_STENCIL) != 0) {
        return static_cast<GLint>(stencil & 0xFF);
    }
    if ((flags & D3DCLEAR_ZBUFFER) != 0 && rectCount == 0) {
        return uniformStencil_;
    }
    return std::nullopt;
}

void GlDevice::noteStencilCleared(DWORD rectCount, GLint stencil) {
    if (rectCount == 0) {
        uniformStencil_ = stencil;
    } else if (uniformStencil_ != stencil) {
        uniformStencil_.reset();
    }
}

// Clears whatever the write masks let through. Between calls colour writes are on, the stencil
// mask is whole and the scissor test is off; depth writes follow the passes, so they are opened
// for the clear and put back as the cache holds them.
void GlDevice::clearNow(DWORD rectCount, const D3DRECT* rects, const ClearValues& values) const {
    GLbitfield mask = 0;
    if (values.color) {
        clearColor(*values.color);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (values.depth) {
        setClearDepth(*values.depth);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (values.stencil) {
        glClearStencil(*values.stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (rectCount == 0) {
        glClear(mask);
    } else {
        glEnable(GL_SCISSOR_TEST);
        for (DWORD i = 0; i < rectCount; ++i) {
            clearRect(rects[i], target_.height, mask);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    glDepthMask(renderStates.current().depthWrite ? GL_TRUE : GL_FALSE);
}

// A later whole clear replaces what it clears and keeps what it leaves alone.
void GlDevice::holdBackDepthStencilClear(const ClearValues& values) {
    if (values.depth) {
        heldBackClear_.depth = values.depth;
    }
    if (values.stencil) {
        heldBackClear_.stencil = values.stencil;
    }
}

// Into the back buffer's framebuffer, which is bound whenever the device draws or clears.
bool GlDevice::makeDepthStencilStorage() {
    glReportedError();
    GLuint buffer =
        makeRenderbuffer(GL_DEPTH24_STENCIL8, target_.width, target_.height, target_.samples);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffer);
    if (glReportedError() || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &buffer);
        return false;
    }
    target_.depthStencil = buffer;
    return true;
}

// Makes the storage if it is not made yet, then carries out what is held back.
bool GlDevice::readyDepthStencil() {
    if (target_.depthStencil == 0 && !makeDepthStencilStorage()) {
        return false;
    }
    if (heldBackClear_.depth || heldBackClear_.stencil) {
        const ClearValues values = heldBackClear_;
        heldBackClear_ = ClearValues();
        clearNow(0, nullptr, values);
    }
    return true;
}

// Only the depth and stencil tests read the buffer, and GL writes depth or stencil only with
// its test on. The device offers no stencil state, so a stencil test is one its caller set in
// GL itself: GL is asked for it, and only while the buffer waits and depth is not tested.
bool GlDevice::drawNeedsDepthStencil() const {
    const bool depthStencilPending = heldBackClear_.depth || heldBackClear_.stencil ||
                                     (target_.withDepthStencil && target_.depthStencil == 0);
    return depthStencilPending &&
           (renderStates.current().depthTest || glIsEnabled(GL_STENCIL_TEST) == GL_TRUE);
}

bool GlDevice::settleBackBuffer(BackBufferUse use) {
    drawRecordedOverlays();
    switch (use) {
        case BackBufferUse::color:
            return true;
        case BackBufferUse::draw:
            return !drawNeedsDepthStencil() || readyDepthStencil();
        case BackBufferUse::depthStencil:
            return readyDepthStencil();
    }
    return true;
}

// Colour is cleared at once. Depth and stencil over the whole target are held back; a clear of
// rectangles first carries out what is held back, so that it lands on those values.
HRESULT GlDevice::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) {
    const DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    const bool needsDepth = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0;
    if (flags == 0 || (flags & ~known) != 0 || (needsDepth && !target_.withDepthStencil) ||
        (rectCount > 0 && rects == nullptr)) {
        return D3DERR_INVALIDCALL;
    }
    const bool partOfDepthStencil = needsDepth && rectCount > 0;
    if (!settleBackBuffer(partOfDepthStencil ? BackBufferUse::depthStencil
                                             : BackBufferUse::color)) {
        return E_OUTOFMEMORY;
    }
    ClearValues values;
    if ((flags & D3DCLEAR_TARGET) != 0) {
        values.color = color;
    }
    if ((flags & D3DCLEAR_ZBUFFER) != 0) {
        values.depth = std::clamp(z, 0.0f, 1.0f);
    }
    values.stencil = stencilToClear(rectCount, flags, stencil);
    if (rectCount == 0) {
        holdBackDepthStencilClear(values);
        if (values.color) {
            clearNow(0, nullptr, {values.color, std::nullopt, std::nullopt});
        }
    } else {
        clearNow(rectCount, rects, values);
    }
    if ((flags & D3DCLEAR_STENCIL) != 0) {
        noteStencilCleared(rectCount, static_cast<GLint>(stencil & 0xFF));
    }
    return D3D_OK;
}

HRESULT GlDevice::BeginScene() {
    if (inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = true;
    return D3D_OK;
}

HRESULT GlDevice::EndScene() {
    if (!inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = false;
    return D3D_OK;
}

// The single-sampled framebuffer that holds the back buffer's picture: the back buffer itself,
// or its multisample resolve at its own size.
GLuint GlDevice::singleSampledBackBuffer() {
    if (target_.samples == 0) {
        return target_.framebuffer;
    }
    if (resolved_.width != target_.width || resolved_.height != target_.height) {
        freeFramebuffer(resolved_);
        makeFramebuffer(resolved_, target_.width, target_.height, 0, false);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_.framebuffer);
    glBlitFramebuffer(0, 0, target_.width, target_.height, 0, 0, target_.width, target_.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return resolved_.framebuffer;
}

// A multisampled colour texture is resolved into a window of its size by the device's own
// draw. A multisampled blit cannot scale: into a window of another size, or where GL cannot
// blit multisampled pixels into the window's framebuffer at all, the back buffer is first
// resolved at its own size, then copied or stretched.
void GlDevice::resolveInto(GLint windowWidth, GLint windowHeight) {
    const bool sameSize = windowWidth == target_.width && windowHeight == target_.height;
    if (sameSize && target_.colorIsTexture) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (drawResolve(resolveDraw_, target_.color, target_.samples)) {
            return;
        }
    }
    const GLuint source =
        sameSize && blitsMultisampleIntoWindow() ? target_.framebuffer : singleSampledBackBuffer();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, target_.width, target_.height, 0, 0, windowWidth, windowHeight,
                      GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
}

void GlDevice::drawOverlay(OverlayDraw& overlay, D3DCOLOR color) {
    if (target_.samples > 0) {
        recordedOverlays_.push_back({&overlay, color});
        return;
    }
    settleBackBuffer(BackBufferUse::color);
    SavedDrawState saved;
    saved.save();
    overlay.drawOverlay(color);
    saved.restore();
}

void GlDevice::drawRecordedOverlays() {
    if (recordedOverlays_.empty()) {
        return;
    }
    SavedDrawState saved;
    saved.save();
    issueRecordedOverlays();
    saved.restore();
}

// Onto the bound draw framebuffer, in the state the caller saved.
void GlDevice::issueRecordedOverlays() {
    for (const RecordedOverlay& recorded : recordedOverlays_) {
        recorded.overlay->drawOverlay(recorded.color);
    }
    recordedOverlays_.clear();
}

bool GlDevice::readBackBuffer(BYTE* pixels) {
    if (contextLost_ || awaitingReset_) {
        return false;
    }
    settleBackBuffer(BackBufferUse::color);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glReportedError();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, singleSampledBackBuffer());
    readFramebufferPixels(target_.width, target_.height, pixels);
    const bool read = !glReportedError();
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    setCapability(GL_SCISSOR_TEST, scissor == GL_TRUE);
    // GL's rows run from the bottom up; a surface's from the top down.
    const std::size_t pitch = std::size_t{4} * static_cast<std::size_t>(target_.width);
    for (GLsizei top = 0, bottom = target_.height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(pixels + top * pitch, pixels + (top + 1) * pitch, pixels + bottom * pitch);
    }
    return read;
}

// The whole back buffer into the device's own window; the discard swap effect takes no
// rectangles. Recorded overlays are drawn after the resolve, over the window's pixels, where
// the window has the back buffer's size; a stretched picture takes them along, drawn first.
HRESULT GlDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                          const RGNDATA* dirtyRegion) {
    if (sourceRect != nullptr || destRect != nullptr || dirtyRegion != nullptr ||
        (destWindow != nullptr && destWindow != deviceWindow())) {
        return D3DERR_INVALIDCALL;
    }
    if (contextLost_ || awaitingReset_) {
        return D3DERR_DEVICELOST;
    }
    int windowWidth = 0;
    int windowHeight = 0;
    if (!presentationSize(windowWidth, windowHeight)) {
        return D3D_OK;
    }
    if (windowWidth > 0 && windowHeight > 0) {
        if (windowWidth != target_.width || windowHeight != target_.height) {
            settleBackBuffer(BackBufferUse::color);
        }
        SavedDrawState saved;
        saved.save();
        resolveInto(windowWidth, windowHeight);
        issueRecordedOverlays();
        saved.restore();
    }
    swapBuffers();
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    return D3D_OK;
}
