// SPDX-License-Identifier: Zlib
#include "platform/gl/geometry.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "platform/common/ref_counted.h"
#include "platform/gl/device.h"
#include "platform/gl/gl_helpers.h"

// A declaration keeps its elements and one vertex array whose enabled attributes are its
// usages' locations; the attribute pointers follow the bound stream at each draw.
class GlVertexDeclaration final : public RefCounted<IDirect3DVertexDeclaration9>,
                                  private ContextObject {
  public:
    // The offset counts from the start of a vertex; bindVertices adds the stream's own offset to
    // it.
    struct Element {
        GLuint location;
        GLint components;
        UINT offset;
    };

    GlVertexDeclaration(GlDevice* device, std::vector<Element> elements, UINT extent)
        : device_(device), elements_(std::move(elements)), extent_(extent) {
        device_->AddRef();
        device_->track(this);
        makeVertexArray();
    }

    // Points the attributes at a vertex of stride bytes starting offset bytes into buffer.
    void bindVertices(GLuint buffer, UINT offset, UINT stride) const {
        // The vertex array is bound first because glVertexAttribPointer writes into the bound one,
        // and the buffer next because each pointer captures the GL_ARRAY_BUFFER bound at that
        // moment. The vertex array stays bound on return, for DrawPrimitive to draw with and then
        // unbind.
        glBindVertexArray(vertexArray_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        for (const Element& element : elements_) {
            // With a stream offset of 32 and an element at 12, the attribute starts at byte 44. GL
            // takes this byte offset in the form of a pointer while a buffer is bound.
            auto start = static_cast<std::uintptr_t>(offset) + element.offset;
            glVertexAttribPointer(element.location, element.components, GL_FLOAT, GL_FALSE,
                                  static_cast<GLsizei>(stride), reinterpret_cast<void*>(start));
        }
    }

    // The bytes of one vertex that the elements read.
    UINT extent() const { return extent_; }

  private:
    // The binding is cleared only when it is this declaration, so another one bound since stays.
    // Release comes last because it may give up the last reference to the device that the steps
    // above still use.
    ~GlVertexDeclaration() {
        if (device_->geometry.declaration == this) {
            device_->geometry.declaration = nullptr;
        }
        device_->untrack(this);
        glDeleteVertexArrays(1, &vertexArray_);
        device_->Release();
    }

    // Enabled attributes are part of the vertex array's state, so enabling them once here is
    // enough for every later draw. Unbinding at the end keeps later attribute calls from changing
    // this vertex array.
    void makeVertexArray() {
        glGenVertexArrays(1, &vertexArray_);
        glBindVertexArray(vertexArray_);
        for (const Element& element : elements_) {
            glEnableVertexAttribArray(element.location);
        }
        glBindVertexArray(0);
    }

    // Overwrites the old name without deleting it; elements_ holds all that the new vertex array
    // needs.
    void remake() override { makeVertexArray(); }

    GlDevice* device_;
    std::vector<Element> elements_;
    // Checked by DrawPrimitive against the buffer's length for the last vertex of a draw.
    UINT extent_;
    GLuint vertexArray_ = 0;
};

// The vertices live in a GL buffer and in memory: WebGL cannot map a buffer, so Lock hands
// out the memory copy and Unlock uploads what was locked.
class GlVertexBuffer final : public RefCounted<IDirect3DVertexBuffer9>, private ContextObject {
  public:
    GlVertexBuffer(GlDevice* device, GLuint buffer, UINT length)
        : device_(device), buffer_(buffer), bytes_(length, 0) {
        device_->AddRef();
        device_->track(this);
    }

    // Only one lock can be open at a time, and the flags are ignored. Testing offset against
    // length first keeps length - offset from wrapping below zero in the test after it.
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override {
        const UINT length = this->length();
        if (data == nullptr || locked_ || offset > length || size > length - offset) {
            return D3DERR_INVALIDCALL;
        }
        // Size 0 asks for the rest of the buffer: with a length of 100 and an offset of 40 it
        // becomes 60. At an offset equal to the length nothing is left, and the lock fails below.
        if (size == 0) {
            size = length - offset;
        }
        *data = nullptr;
        if (size == 0) {
            return D3DERR_INVALIDCALL;
        }
        locked_ = true;
        // Unlock uploads exactly this range, so bytes written outside it would stay in the memory
        // copy and not reach GL until a later lock covers them or remake runs.
        lockedOffset_ = offset;
        lockedSize_ = size;
        *data = bytes_.data() + offset;
        return D3D_OK;
    }

    // Fails without a lock to end. The upload leaves this buffer bound to GL_ARRAY_BUFFER, which
    // bindVertices does not depend on, as it binds its own.
    HRESULT Unlock() override {
        if (!locked_) {
            return D3DERR_INVALIDCALL;
        }
        locked_ = false;
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glBufferSubData(GL_ARRAY_BUFFER, lockedOffset_, lockedSize_, bytes_.data() + lockedOffset_);
        return D3D_OK;
    }

    GLuint buffer() const { return buffer_; }
    UINT length() const { return static_cast<UINT>(bytes_.size()); }
    // DrawPrimitive refuses a locked buffer, whose GL contents may lag behind what the caller has
    // written to memory.
    bool locked() const { return locked_; }

  private:
    ~GlVertexBuffer() {
        if (device_->geometry.buffer == this) {
            device_->geometry.buffer = nullptr;
        }
        // The GL name is deleted while this object's reference still holds the device; Release may
        // be the last one.
        device_->untrack(this);
        glDeleteBuffers(1, &buffer_);
        device_->Release();
    }

    // Refills a new GL buffer from the memory copy, which holds everything written through Lock.
    // The old name is overwritten, not deleted.
    void remake() override {
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data(),
                     GL_STATIC_DRAW);
    }

    GlDevice* device_;
    GLuint buffer_;
    // Keeps its size for the buffer's whole life, so a pointer handed out by Lock stays valid and
    // length() is constant.
    std::vector<BYTE> bytes_;
    bool locked_ = false;
    UINT lockedOffset_ = 0;
    UINT lockedSize_ = 0;
};

namespace {

// Past this many elements a list is taken as missing its end marker.
constexpr int MAX_DECLARATION_ELEMENTS = 64;

// The result 0 marks a type that is not plain floats, and CreateVertexDeclaration rejects the list
// on it.
GLint floatComponents(BYTE type) {
    switch (type) {
        case D3DDECLTYPE_FLOAT1:
            return 1;
        case D3DDECLTYPE_FLOAT2:
            return 2;
        case D3DDECLTYPE_FLOAT3:
            return 3;
        case D3DDECLTYPE_FLOAT4:
            return 4;
        default:
            return 0;
    }
}

// Both fields must match; the others are not looked at.
bool isEnd(const D3DVERTEXELEMENT9& element) {
    return element.Stream == D3DDECL_END.Stream && element.Type == D3DDECL_END.Type;
}

}  // namespace

HRESULT GlDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                          IDirect3DVertexDeclaration9** declaration) {
    if (elements == nullptr || declaration == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *declaration = nullptr;
    std::vector<GlVertexDeclaration::Element> fed;
    UINT extent = 0;
    // Indexed by attribute location, so vertexAttributeLocation must return nothing above
    // TANGENT_ATTRIBUTE.
    bool used[TANGENT_ATTRIBUTE + 1] = {};
    int count = 0;
    // A list may hold 64 elements with its end marker at index 64; anything else at that index
    // fails the call.
    for (; !isEnd(elements[count]); ++count) {
        const D3DVERTEXELEMENT9& element = elements[count];
        GLint components = floatComponents(element.Type);
        // One stream and plain floats are all the device reads.
        if (count == MAX_DECLARATION_ELEMENTS || element.Stream != 0 || components == 0 ||
            element.Method != D3DDECLMETHOD_DEFAULT) {
            return D3DERR_INVALIDCALL;
        }
        // Three floats at offset 12 end at byte 24. This runs before the location test, so an
        // element that gets no attribute still counts towards the bytes a vertex must have.
        extent = std::max(extent, element.Offset + static_cast<UINT>(components) * 4);
        int location = vertexAttributeLocation(element.Usage, element.UsageIndex);
        if (location < 0) {
            continue;
        }
        // Two elements at one location would overwrite each other's attribute pointer, so the list
        // is refused.
        if (used[location]) {
            return D3DERR_INVALIDCALL;
        }
        used[location] = true;
        fed.push_back({static_cast<GLuint>(location), components, element.Offset});
    }
    // A list with only the end marker fails, but one whose elements all lack a location succeeds
    // with nothing to feed.
    if (count == 0) {
        return D3DERR_INVALIDCALL;
    }
    *declaration = new GlVertexDeclaration(this, std::move(fed), extent);
    return D3D_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) {
    if (buffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = nullptr;
    // Both pools keep their contents through a reset.
    if (length == 0 || sharedHandle != nullptr ||
        (pool != D3DPOOL_MANAGED && pool != D3DPOOL_DEFAULT)) {
        return D3DERR_INVALIDCALL;
    }
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    // The result is dropped on purpose: this clears earlier errors, so that the next check speaks
    // for glBufferData alone.
    glReportedError();
    glBufferData(GL_ARRAY_BUFFER, length, nullptr, GL_STATIC_DRAW);
    if (glReportedError()) {
        glDeleteBuffers(1, &name);
        return E_OUTOFMEMORY;
    }
    // The memory copy is allocated in the constructor's initializer list, before the device is
    // referenced or told of the buffer, so when that allocation fails only the GL name has to be
    // undone.
    try {
        *buffer = new GlVertexBuffer(this, name, length);
    } catch (const std::bad_alloc&) {
        glDeleteBuffers(1, &name);
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

HRESULT GlDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    // The cast gives null both for a null argument, which unbinds, and for an object of another
    // class, which the next test refuses.
    auto* gl = dynamic_cast<GlVertexDeclaration*>(declaration);
    if (declaration != nullptr && gl == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    geometry.declaration = gl;
    return D3D_OK;
}

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                  UINT stride) {
    auto* gl = dynamic_cast<GlVertexBuffer*>(buffer);
    if (stream != 0 || (buffer != nullptr && gl == nullptr)) {
        return D3DERR_INVALIDCALL;
    }
    // Offset and stride are stored unchecked, since whether they fit depends on the declaration
    // and the draw; DrawPrimitive tests them and refuses a stride of 0.
    geometry.buffer = gl;
    geometry.offset = offset;
    geometry.stride = stride;
    return D3D_OK;
}

// The program an effect's pass put in use, or else one the caller put in use in GL itself.
GLuint GlDevice::programInUse() const {
    // The cache knows only programs set through it, so its 0 means that GL itself has to be asked.
    if (renderStates.current().program != 0) {
        return renderStates.current().program;
    }
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return static_cast<GLuint>(program);
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    const GeometryState& bound = geometry;
    if (type != D3DPT_TRIANGLELIST || primitiveCount == 0 || bound.declaration == nullptr ||
        bound.buffer == nullptr || bound.buffer->locked() || bound.stride == 0) {
        return D3DERR_INVALIDCALL;
    }
    // Every vertex read must lie inside the buffer: GL would not check.
    std::uint64_t vertices = std::uint64_t{primitiveCount} * 3;
    // The sums are 64-bit so that they do not wrap as 32-bit ones could. Start vertex 2 with two
    // triangles reads vertices 2 to 7; with offset 16, stride 24 and extent 20 the end is 16 + 168
    // + 20 = 204. The last vertex needs only its extent, not a full stride.
    std::uint64_t lastVertex = std::uint64_t{startVertex} + vertices - 1;
    std::uint64_t end = bound.offset + lastVertex * bound.stride + bound.declaration->extent();
    // The limit on lastVertex keeps the casts to GL's signed types in range, and also catches
    // indices so large that the product above would wrap even in 64 bits.
    if (end > bound.buffer->length() || lastVertex > INT32_MAX) {
        return D3DERR_INVALIDCALL;
    }
    if (programInUse() == 0) {
        return D3DERR_INVALIDCALL;
    }
    // Comes after all the argument tests, so a refused draw does not touch the back buffer.
    if (!settleBackBuffer(BackBufferUse::draw)) {
        return E_OUTOFMEMORY;
    }
    bound.declaration->bindVertices(bound.buffer->buffer(), bound.offset, bound.stride);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(startVertex), static_cast<GLsizei>(vertices));
    glBindVertexArray(0);
    return D3D_OK;
}
