#include "platform/scripted/script.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Stand-ins for the handles the layer hands out; only their identity matters.
template <typename Handle>
Handle fakeHandle(std::uintptr_t value) {
    return reinterpret_cast<Handle>(value);
}
const HWND theWindow = fakeHandle<HWND>(0x1000);
const HINSTANCE theInstance = fakeHandle<HINSTANCE>(0x400000);
const HANDLE theProcess = fakeHandle<HANDLE>(0x2000);
const HANDLE theThread = fakeHandle<HANDLE>(0x3000);
const HDC theScreenContext = fakeHandle<HDC>(0x4000);

// --- Formatting of log arguments ---

std::string num(long long value) {
    return std::to_string(value);
}

std::string hex(unsigned long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", value);
    return text;
}

std::string flt(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string str(LPCSTR text) {
    return text ? text : "null";
}

std::string window(HWND handle) {
    if (handle == nullptr) {
        return "null";
    }
    if (handle == HWND_TOPMOST) {
        return "topmost";
    }
    if (handle == HWND_NOTOPMOST) {
        return "notopmost";
    }
    return handle == theWindow ? "window" : hex(reinterpret_cast<std::uintptr_t>(handle));
}

std::string instance(HINSTANCE handle) {
    return handle == theInstance ? "instance" : "null";
}

std::string resource(LPCSTR name) {
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    return value < 0x10000 ? num(static_cast<long long>(value)) : str(name);
}

std::string rect(const RECT& r) {
    return "{" + num(r.left) + ", " + num(r.top) + ", " + num(r.right) + ", " + num(r.bottom) + "}";
}

std::string message(UINT id) {
    switch (id) {
        case WM_CREATE:
            return "WM_CREATE";
        case WM_DESTROY:
            return "WM_DESTROY";
        case WM_SIZE:
            return "WM_SIZE";
        case WM_ACTIVATE:
            return "WM_ACTIVATE";
        case WM_CLOSE:
            return "WM_CLOSE";
        case WM_QUIT:
            return "WM_QUIT";
        case WM_CHAR:
            return "WM_CHAR";
        default:
            return hex(id);
    }
}

std::string guid(REFGUID id) {
    if (id == GUID_SysKeyboard) {
        return "GUID_SysKeyboard";
    }
    if (id == GUID_SysMouse) {
        return "GUID_SysMouse";
    }
    return id == IID_IDirectInput8A ? "IID_IDirectInput8A" : "unknown";
}

std::string call(const std::string& name, std::initializer_list<std::string> args) {
    std::string line = name + "(";
    bool first = true;
    for (const std::string& arg : args) {
        line += (first ? "" : ", ") + arg;
        first = false;
    }
    return line + ")";
}

// Logs the call and returns its result: a result queued for the whole line, else one queued
// for the call's name, else success.
HRESULT record(const std::string& name, std::initializer_list<std::string> args) {
    Script& s = script();
    const std::string line = call(name, args);
    s.calls.push_back(line);
    for (const std::string& key : {line, name}) {
        auto queued = s.results.find(key);
        if (queued != s.results.end() && !queued->second.empty()) {
            const HRESULT result = queued->second.front();
            queued->second.pop_front();
            return result;
        }
    }
    return S_OK;
}

// --- Reference-counted objects ---

template <typename Interface>
class Scripted : public Interface {
  public:
    explicit Scripted(std::string name) : name_(std::move(name)) { ++script().references[name_]; }
    virtual ~Scripted() = default;

    const std::string& name() const { return name_; }

    ULONG AddRef() override {
        ++script().references[name_];
        return ++count_;
    }
    ULONG Release() override {
        record(name_ + ".Release", {});
        auto& references = script().references;
        if (--references[name_] == 0) {
            references.erase(name_);
        }
        const ULONG left = --count_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  protected:
    HRESULT log(const std::string& method, std::initializer_list<std::string> args) {
        return record(name_ + "." + method, args);
    }

  private:
    std::string name_;
    ULONG count_ = 1;
};

template <typename Interface>
std::string nameOf(Interface* object) {
    if (object == nullptr) {
        return "null";
    }
    auto* scripted = dynamic_cast<Scripted<Interface>*>(object);
    return scripted ? scripted->name() : "foreign";
}

std::string nameOfTexture(IDirect3DBaseTexture9* texture);

// --- Window helpers ---

bool isFramed(DWORD style) {
    return (style & WS_POPUP) == 0;
}

RECT clientOf(const RECT& outer, DWORD style) {
    const RECT& f = script().frame;
    const int width = outer.right - outer.left - (isFramed(style) ? f.left + f.right : 0);
    const int height = outer.bottom - outer.top - (isFramed(style) ? f.top + f.bottom : 0);
    return {0, 0, std::max(width, 0), std::max(height, 0)};
}

LRESULT sendToWindow(UINT id, WPARAM wParam, LPARAM lParam) {
    Script& s = script();
    if (!s.windowExists || !s.classRegistered || s.registeredClass.lpfnWndProc == nullptr) {
        return 0;
    }
    return s.registeredClass.lpfnWndProc(theWindow, id, wParam, lParam);
}

// Places the window and tells it its new client size, as the system does while it moves.
void placeWindow(const RECT& outer) {
    Script& s = script();
    s.windowRect = outer;
    const RECT client = clientOf(outer, s.style);
    const bool resized = client.right != s.clientRect.right || client.bottom != s.clientRect.bottom;
    s.clientRect = client;
    if (resized) {
        sendToWindow(WM_SIZE, 0, static_cast<LPARAM>((client.bottom << 16) | client.right));
    }
}

// --- Device objects ---

class ScriptedSurface final : public Scripted<IDirect3DSurface9> {
  public:
    ScriptedSurface(UINT width, UINT height)
        : Scripted("surface"), width_(width), height_(height) {}

    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* area, DWORD flags) override {
        const HRESULT result = log("LockRect", {area ? rect(*area) : "null", hex(flags)});
        if (FAILED(result)) {
            return result;
        }
        const INT pitch = script().surfacePitch != 0 ? script().surfacePitch : INT(width_ * 4);
        bytes_.assign(static_cast<std::size_t>(pitch) * height_, 0);
        *locked = {pitch, bytes_.data()};
        return result;
    }
    HRESULT UnlockRect() override {
        script().lastLockedSurface = bytes_;
        return log("UnlockRect", {});
    }

  private:
    UINT width_, height_;
    std::vector<BYTE> bytes_;
};

class ScriptedTexture final : public Scripted<IDirect3DTexture9> {
  public:
    ScriptedTexture(std::string name, UINT width, UINT height)
        : Scripted(std::move(name)), width_(width), height_(height) {}

    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override {
        const HRESULT result = log("GetSurfaceLevel", {num(level)});
        *surface =
            SUCCEEDED(result) ? new ScriptedSurface(width_ >> level, height_ >> level) : nullptr;
        return result;
    }

  private:
    UINT width_, height_;
};

std::string nameOfTexture(IDirect3DBaseTexture9* texture) {
    if (texture == nullptr) {
        return "null";
    }
    auto* scripted = dynamic_cast<ScriptedTexture*>(texture);
    return scripted ? scripted->name() : "foreign";
}

class ScriptedDeclaration final : public Scripted<IDirect3DVertexDeclaration9> {
  public:
    ScriptedDeclaration() : Scripted("declaration") {}
};

class ScriptedVertexBuffer final : public Scripted<IDirect3DVertexBuffer9> {
  public:
    explicit ScriptedVertexBuffer(UINT length) : Scripted("vertexBuffer"), bytes_(length, 0) {}

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        const HRESULT result = log("Lock", {num(offset), num(size), hex(flags)});
        *data = SUCCEEDED(result) ? bytes_.data() + offset : nullptr;
        return result;
    }
    HRESULT Unlock() override {
        script().vertexBufferBytes = bytes_;
        return log("Unlock", {});
    }

  private:
    std::vector<BYTE> bytes_;
};

class ScriptedDevice final : public Scripted<IDirect3DDevice9> {
  public:
    ScriptedDevice() : Scripted("device") {}

    HRESULT GetDeviceCaps(D3DCAPS9* caps) override {
        const HRESULT result = log("GetDeviceCaps", {});
        if (SUCCEEDED(result)) {
            *caps = script().caps;
        }
        return result;
    }
    HRESULT TestCooperativeLevel() override { return log("TestCooperativeLevel", {}); }
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override {
        script().presentParams = *parameters;
        return log("Reset", {num(parameters->BackBufferWidth), num(parameters->BackBufferHeight),
                             num(parameters->Windowed)});
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override {
        return log("Clear", {num(count), rects ? "rects" : "null", hex(flags), hex(color), flt(z),
                             num(stencil)});
    }
    HRESULT BeginScene() override { return log("BeginScene", {}); }
    HRESULT EndScene() override { return log("EndScene", {}); }
    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow,
                    const RGNDATA* dirty) override {
        return log("Present", {source ? rect(*source) : "null", dest ? rect(*dest) : "null",
                               window(destWindow), dirty ? "region" : "null"});
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override {
        std::vector<D3DVERTEXELEMENT9> list;
        for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF; ++e) {
            list.push_back(*e);
        }
        script().vertexElements = list;
        const HRESULT result = log("CreateVertexDeclaration", {num(long(list.size()))});
        *declaration = SUCCEEDED(result) ? new ScriptedDeclaration : nullptr;
        return result;
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* shared) override {
        const HRESULT result = log("CreateVertexBuffer", {num(length), hex(usage), hex(fvf),
                                                          num(pool), shared ? "shared" : "null"});
        *buffer = SUCCEEDED(result) ? new ScriptedVertexBuffer(length) : nullptr;
        return result;
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override {
        return log("SetVertexDeclaration", {nameOf(declaration)});
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                            UINT stride) override {
        return log("SetStreamSource", {num(stream), nameOf(buffer), num(offset), num(stride)});
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
        return log("DrawPrimitive", {num(type), num(start), num(count)});
    }
};

class ScriptedDirect3D final : public Scripted<IDirect3D9> {
  public:
    ScriptedDirect3D() : Scripted("direct3d") {}

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        const HRESULT result = log("GetAdapterDisplayMode", {num(adapter)});
        if (SUCCEEDED(result)) {
            *mode = script().displayMode;
        }
        return result;
    }
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format,
                                       BOOL windowed, D3DMULTISAMPLE_TYPE samples,
                                       DWORD* qualityLevels) override {
        const HRESULT result =
            log("CheckDeviceMultiSampleType",
                {num(adapter), num(type), num(format), num(windowed), num(samples)});
        if (FAILED(result)) {
            return result;
        }
        const auto& supported = script().multisampleQualities;
        const auto found = supported.find({format, samples});
        if (found == supported.end()) {
            return D3DERR_NOTAVAILABLE;
        }
        if (qualityLevels != nullptr) {
            *qualityLevels = found->second;
        }
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override {
        script().presentParams = *parameters;
        const HRESULT result =
            log("CreateDevice", {num(adapter), num(type), window(focus), hex(flags)});
        if (SUCCEEDED(result)) {
            script().behaviorFlags = flags;
        }
        *device = SUCCEEDED(result) ? new ScriptedDevice : nullptr;
        return result;
    }
};

// --- Utility objects ---

class ScriptedBuffer final : public Scripted<ID3DXBuffer> {
  public:
    explicit ScriptedBuffer(const std::string& text)
        : Scripted("errors"), bytes_(text.begin(), text.end()) {
        bytes_.push_back('\0');
    }
    void* GetBufferPointer() override {
        record(name() + ".GetBufferPointer", {});
        return bytes_.data();
    }
    DWORD GetBufferSize() override {
        record(name() + ".GetBufferSize", {});
        return static_cast<DWORD>(bytes_.size());
    }

  private:
    std::vector<char> bytes_;
};

class ScriptedEffect final : public Scripted<ID3DXEffect> {
  public:
    ScriptedEffect() : Scripted("effect") {}

    HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) override {
        store(parameter, matrix, sizeof(D3DXMATRIX));
        return log("SetMatrix", {str(parameter)});
    }
    HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) override {
        store(parameter, data, bytes);
        return log("SetValue", {str(parameter), num(bytes)});
    }
    HRESULT SetFloat(D3DXHANDLE parameter, float value) override {
        store(parameter, &value, sizeof value);
        return log("SetFloat", {str(parameter), flt(value)});
    }
    HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) override {
        script().effectTextures[str(parameter)] = nameOfTexture(texture);
        return log("SetTexture", {str(parameter), nameOfTexture(texture)});
    }
    D3DXHANDLE GetTechniqueByName(LPCSTR name) override {
        const HRESULT result = log("GetTechniqueByName", {str(name)});
        if (FAILED(result) || name == nullptr) {
            return nullptr;
        }
        technique_ = name;
        return technique_.c_str();
    }
    HRESULT SetTechnique(D3DXHANDLE technique) override {
        const HRESULT result = log("SetTechnique", {str(technique)});
        return technique == nullptr ? D3DERR_INVALIDCALL : result;
    }
    HRESULT Begin(UINT* passes, DWORD flags) override {
        const HRESULT result = log("Begin", {hex(flags)});
        if (SUCCEEDED(result)) {
            *passes = script().passCount;
        }
        return result;
    }
    HRESULT BeginPass(UINT pass) override { return log("BeginPass", {num(pass)}); }
    HRESULT EndPass() override { return log("EndPass", {}); }
    HRESULT End() override { return log("End", {}); }
    HRESULT OnLostDevice() override { return log("OnLostDevice", {}); }
    HRESULT OnResetDevice() override { return log("OnResetDevice", {}); }

  private:
    static void store(D3DXHANDLE parameter, const void* data, std::size_t bytes) {
        const auto* first = static_cast<const BYTE*>(data);
        script().effectValues[str(parameter)].assign(first, first + bytes);
    }

    std::string technique_;
};

class ScriptedFont final : public Scripted<ID3DXFont> {
  public:
    ScriptedFont() : Scripted("font") {}

    INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* area, DWORD format,
                  D3DCOLOR color) override {
        Script& s = script();
        s.lastText = count < 0 ? str(text) : std::string(text, static_cast<std::size_t>(count));
        s.lastTextRect = area ? *area : RECT{};
        const HRESULT result =
            log("DrawTextA", {sprite ? "sprite" : "null", num(count), area ? rect(*area) : "null",
                              hex(format), hex(color)});
        return FAILED(result) ? 0 : 1;
    }
    HRESULT OnLostDevice() override { return log("OnLostDevice", {}); }
    HRESULT OnResetDevice() override { return log("OnResetDevice", {}); }
};

// --- Input objects ---

class ScriptedInputDevice final : public Scripted<IDirectInputDevice8A> {
  public:
    explicit ScriptedInputDevice(bool keyboard)
        : Scripted(keyboard ? "keyboard" : "mouse"), keyboard_(keyboard) {}

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        const bool isKeyboardFormat = format->dwDataSize == c_dfDIKeyboard.dwDataSize &&
                                      format->dwFlags == c_dfDIKeyboard.dwFlags;
        const bool isMouseFormat =
            format->dwDataSize == c_dfDIMouse.dwDataSize && format->dwFlags == c_dfDIMouse.dwFlags;
        return log("SetDataFormat", {isKeyboardFormat ? "c_dfDIKeyboard"
                                     : isMouseFormat  ? "c_dfDIMouse"
                                                      : "unknown"});
    }
    HRESULT SetCooperativeLevel(HWND focus, DWORD flags) override {
        return log("SetCooperativeLevel", {window(focus), hex(flags)});
    }
    HRESULT Acquire() override {
        const HRESULT result = log("Acquire", {});
        if (SUCCEEDED(result)) {
            acquired() = true;
        }
        return result;
    }
    HRESULT Unacquire() override {
        acquired() = false;
        return log("Unacquire", {});
    }
    HRESULT GetDeviceState(DWORD size, void* data) override {
        const HRESULT result = log("GetDeviceState", {num(size)});
        if (FAILED(result)) {
            return result;
        }
        if (!acquired()) {
            return DIERR_NOTACQUIRED;
        }
        Script& s = script();
        if (keyboard_) {
            std::memcpy(data, s.keys.data(), std::min<std::size_t>(size, s.keys.size()));
            return DI_OK;
        }
        DIMOUSESTATE state = {};
        if (!s.mouseStates.empty()) {
            state = s.mouseStates.front();
            s.mouseStates.pop_front();
        }
        std::memcpy(data, &state, std::min<std::size_t>(size, sizeof state));
        return DI_OK;
    }

  private:
    bool& acquired() { return keyboard_ ? script().keyboardAcquired : script().mouseAcquired; }

    bool keyboard_;
};

class ScriptedDirectInput final : public Scripted<IDirectInput8A> {
  public:
    explicit ScriptedDirectInput(int number) : Scripted("directInput" + std::to_string(number)) {}

    HRESULT CreateDevice(REFGUID id, IDirectInputDevice8A** inputDevice, IUnknown* outer) override {
        const HRESULT result = log("CreateDevice", {guid(id), outer ? "outer" : "null"});
        const bool known = id == GUID_SysKeyboard || id == GUID_SysMouse;
        *inputDevice =
            SUCCEEDED(result) && known ? new ScriptedInputDevice(id == GUID_SysKeyboard) : nullptr;
        return known ? result : E_INVALIDARG;
    }
};

}  // namespace

// --- Script ---

Script& script() {
    // Never destroyed: the input singletons release their devices at process exit, after
    // any ordinary static would be gone.
    static Script* const theScript = new Script;
    return *theScript;
}

void Script::fail(const std::string& key, HRESULT result, int times) {
    for (int i = 0; i < times; ++i) {
        results[key].push_back(result);
    }
}

std::vector<std::string> Script::callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> matching;
    for (const std::string& line : calls) {
        if (line.rfind(prefix, 0) == 0) {
            matching.push_back(line);
        }
    }
    return matching;
}

int Script::indexOf(const std::string& line, int from) const {
    for (int i = std::max(from, 0); i < static_cast<int>(calls.size()); ++i) {
        if (calls[static_cast<std::size_t>(i)] == line) {
            return i;
        }
    }
    return -1;
}

void Script::post(UINT id, WPARAM wParam, LPARAM lParam) {
    messages.push_back({theWindow, id, wParam, lParam, 0, {}});
}

std::vector<std::string> Script::liveObjects() const {
    std::vector<std::string> names;
    for (const auto& [name, count] : references) {
        if (count > 0) {
            names.push_back(name);
        }
    }
    return names;
}

void pressKey(BYTE key) {
    script().keys[key] = 0x80;
}
void releaseKey(BYTE key) {
    script().keys[key] = 0x00;
}
HINSTANCE scriptedInstance() {
    return theInstance;
}

// --- Window and messages ---

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (FAILED(record("RegisterClassExA", {str(windowClass->lpszClassName)}))) {
        return 0;
    }
    script().registeredClass = *windowClass;
    script().classRegistered = true;
    return 1;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE handle) {
    if (FAILED(record("UnregisterClassA", {str(className), instance(handle)}))) {
        return FALSE;
    }
    script().classRegistered = false;
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE handle,
                     void* param) {
    const HRESULT result = record(
        "CreateWindowExA", {hex(exStyle), str(className), str(windowName), hex(style), num(x),
                            num(y), num(width), num(height), window(parent), menu ? "menu" : "null",
                            instance(handle), param ? "param" : "null"});
    Script& s = script();
    if (FAILED(result) || !s.classRegistered) {
        return nullptr;
    }
    s.windowExists = true;
    s.windowVisible = (style & WS_VISIBLE) != 0;
    s.style = style;
    s.exStyle = exStyle;
    s.windowRect = {x, y, x + width, y + height};
    s.clientRect = clientOf(s.windowRect, style);
    sendToWindow(WM_CREATE, 0, 0);
    return theWindow;
}

int GetSystemMetrics(int index) {
    record("GetSystemMetrics", {num(index)});
    switch (index) {
        case SM_CXSCREEN:
            return script().screenWidth;
        case SM_CYSCREEN:
            return script().screenHeight;
        default:
            return 0;
    }
}

BOOL AdjustWindowRectEx(RECT* area, DWORD style, BOOL menu, DWORD exStyle) {
    if (FAILED(record("AdjustWindowRectEx", {rect(*area), hex(style), num(menu), hex(exStyle)}))) {
        return FALSE;
    }
    if (isFramed(style)) {
        const RECT& f = script().frame;
        *area = {area->left - f.left, area->top - f.top, area->right + f.right,
                 area->bottom + f.bottom};
    }
    return TRUE;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    if (FAILED(record("MoveWindow",
                      {window(handle), num(x), num(y), num(width), num(height), num(repaint)}))) {
        return FALSE;
    }
    placeWindow({x, y, x + width, y + height});
    return TRUE;
}

BOOL GetClientRect(HWND handle, RECT* area) {
    if (FAILED(record("GetClientRect", {window(handle)}))) {
        return FALSE;
    }
    *area = script().clientRect;
    return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* area) {
    if (FAILED(record("GetWindowRect", {window(handle)}))) {
        return FALSE;
    }
    *area = script().windowRect;
    return TRUE;
}

BOOL ShowWindow(HWND handle, int command) {
    const bool wasVisible = script().windowVisible;
    record("ShowWindow", {window(handle), num(command)});
    script().windowVisible = true;
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND handle) {
    return SUCCEEDED(record("UpdateWindow", {window(handle)}));
}

LONG GetWindowLongA(HWND handle, int index) {
    record("GetWindowLongA", {window(handle), num(index)});
    const Script& s = script();
    return static_cast<LONG>(index == GWL_STYLE ? s.style : index == GWL_EXSTYLE ? s.exStyle : 0);
}

LONG SetWindowLongA(HWND handle, int index, LONG value) {
    record("SetWindowLongA", {window(handle), num(index), hex(static_cast<DWORD>(value))});
    Script& s = script();
    DWORD* field = index == GWL_STYLE ? &s.style : index == GWL_EXSTYLE ? &s.exStyle : nullptr;
    if (field == nullptr) {
        return 0;
    }
    const LONG previous = static_cast<LONG>(*field);
    *field = static_cast<DWORD>(value);
    return previous;
}

BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    if (FAILED(record("SetWindowPos", {window(handle), window(insertAfter), num(x), num(y),
                                       num(width), num(height), hex(flags)}))) {
        return FALSE;
    }
    Script& s = script();
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        s.topmost = insertAfter == HWND_TOPMOST;
    }
    if (flags & SWP_SHOWWINDOW) {
        s.windowVisible = true;
    }
    RECT outer = s.windowRect;
    if (!(flags & SWP_NOMOVE)) {
        outer = {x, y, x + (outer.right - outer.left), y + (outer.bottom - outer.top)};
    }
    if (!(flags & SWP_NOSIZE)) {
        outer.right = outer.left + width;
        outer.bottom = outer.top + height;
    }
    // A changed frame changes the client area inside the same outer rectangle.
    placeWindow(outer);
    return TRUE;
}

BOOL PeekMessageA(MSG* taken, HWND handle, UINT filterMin, UINT filterMax, UINT removeFlags) {
    record("PeekMessageA", {window(handle), num(filterMin), num(filterMax), hex(removeFlags)});
    Script& s = script();
    if (s.messages.empty()) {
        ++s.emptyQueueCount;
        if (s.onQueueEmpty) {
            s.onQueueEmpty(s.emptyQueueCount);
        }
    }
    if (s.messages.empty()) {
        return FALSE;
    }
    *taken = s.messages.front();
    if (removeFlags & PM_REMOVE) {
        s.messages.pop_front();
    }
    return TRUE;
}

BOOL TranslateMessage(const MSG* taken) {
    record("TranslateMessage", {message(taken->message)});
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* taken) {
    record("DispatchMessageA", {message(taken->message), num(static_cast<long long>(taken->wParam)),
                                num(taken->lParam)});
    return sendToWindow(taken->message, taken->wParam, taken->lParam);
}

LRESULT DefWindowProcA(HWND handle, UINT id, WPARAM wParam, LPARAM lParam) {
    record("DefWindowProcA",
           {window(handle), message(id), num(static_cast<long long>(wParam)), num(lParam)});
    if (id == WM_CLOSE && script().windowExists) {
        sendToWindow(WM_DESTROY, 0, 0);
        script().windowExists = false;
    }
    return 0;
}

BOOL PostMessageA(HWND handle, UINT id, WPARAM wParam, LPARAM lParam) {
    if (FAILED(record("PostMessageA", {window(handle), message(id),
                                       num(static_cast<long long>(wParam)), num(lParam)}))) {
        return FALSE;
    }
    script().messages.push_back({handle, id, wParam, lParam, 0, {}});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    record("PostQuitMessage", {num(exitCode)});
    script().messages.push_back({nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, 0, {}});
}

BOOL WaitMessage() {
    record("WaitMessage", {});
    Script& s = script();
    if (s.messages.empty() && s.onWait) {
        s.onWait();
    }
    if (s.messages.empty()) {
        s.messages.push_back({nullptr, WM_QUIT, 0, 0, 0, {}});
    }
    return TRUE;
}

HICON LoadIconA(HINSTANCE handle, LPCSTR name) {
    record("LoadIconA", {instance(handle), resource(name)});
    return fakeHandle<HICON>(0x5000);
}

HCURSOR LoadCursorA(HINSTANCE handle, LPCSTR name) {
    record("LoadCursorA", {instance(handle), resource(name)});
    return fakeHandle<HCURSOR>(0x6000);
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    record("GetModuleHandleA", {str(moduleName)});
    return theInstance;
}

HWND GetForegroundWindow() {
    record("GetForegroundWindow", {});
    return script().windowExists ? theWindow : nullptr;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    record("MessageBoxA", {window(owner), str(text), str(caption), hex(type)});
    script().messageBoxes.push_back({str(text), str(caption), type});
    return IDOK;
}

// --- Kernel and GDI ---

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    record("QueryPerformanceFrequency", {});
    frequency->QuadPart = script().counterFrequency;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
    record("QueryPerformanceCounter", {});
    Script& s = script();
    if (!s.counterValues.empty()) {
        s.counter = s.counterValues.front();
        s.counterValues.pop_front();
    } else {
        s.counter += s.counterStep;
    }
    counter->QuadPart = s.counter;
    return TRUE;
}

HANDLE GetCurrentProcess() {
    record("GetCurrentProcess", {});
    return theProcess;
}

HANDLE GetCurrentThread() {
    return FAILED(record("GetCurrentThread", {})) ? INVALID_HANDLE_VALUE : theThread;
}

namespace {
std::string handleName(HANDLE handle) {
    if (handle == theProcess) {
        return "process";
    }
    return handle == theThread ? "thread" : hex(reinterpret_cast<std::uintptr_t>(handle));
}
}  // namespace

BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask) {
    if (FAILED(record("GetProcessAffinityMask", {handleName(process)}))) {
        return FALSE;
    }
    *processMask = script().processAffinityMask;
    *systemMask = script().systemAffinityMask;
    return TRUE;
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
    if (FAILED(record("SetThreadAffinityMask", {handleName(thread), hex(mask)}))) {
        return 0;
    }
    Script& s = script();
    const DWORD_PTR previous =
        s.threadAffinityMask != 0 ? s.threadAffinityMask : s.processAffinityMask;
    s.threadAffinityMask = mask;
    return previous;
}

BOOL CloseHandle(HANDLE handle) {
    return SUCCEEDED(record("CloseHandle", {handleName(handle)}));
}

DWORD GetVersion() {
    record("GetVersion", {});
    return script().version;
}

HDC GetDC(HWND handle) {
    return FAILED(record("GetDC", {window(handle)})) ? nullptr : theScreenContext;
}

int GetDeviceCaps(HDC context, int index) {
    record("GetDeviceCaps", {context == theScreenContext ? "dc" : "null", num(index)});
    return index == LOGPIXELSY ? script().dpi : 0;
}

int ReleaseDC(HWND handle, HDC context) {
    return SUCCEEDED(
        record("ReleaseDC", {window(handle), context == theScreenContext ? "dc" : "null"}));
}

// --- Device and utility services ---

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    return FAILED(record("Direct3DCreate9", {num(sdkVersion)})) ? nullptr : new ScriptedDirect3D;
}

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight,
                        UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                        DWORD quality, DWORD pitchAndFamily, LPCSTR faceName, ID3DXFont** font) {
    script().fontRequest = {height,  width,           weight,  mipLevels,      italic,
                            charSet, outputPrecision, quality, pitchAndFamily, str(faceName)};
    const HRESULT result =
        record("D3DXCreateFontA", {nameOf(device), num(height), num(width), num(weight),
                                   num(mipLevels), num(italic), num(charSet), num(outputPrecision),
                                   num(quality), num(pitchAndFamily), str(faceName)});
    *font = SUCCEEDED(result) ? new ScriptedFont : nullptr;
    return result;
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture) {
    const HRESULT result =
        record("D3DXCreateTexture", {nameOf(device), num(width), num(height), num(mipLevels),
                                     hex(usage), num(format), num(pool)});
    const std::string name = "texture(" + num(width) + "x" + num(height) + ")";
    *texture = SUCCEEDED(result) ? new ScriptedTexture(name, width, height) : nullptr;
    return result;
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR fileName,
                                   IDirect3DTexture9** texture) {
    const HRESULT result = record("D3DXCreateTextureFromFileA", {nameOf(device), str(fileName)});
    *texture = SUCCEEDED(result) ? new ScriptedTexture("texture(" + str(fileName) + ")", 512, 512)
                                 : nullptr;
    return result;
}

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, LPCSTR fileName,
                                  const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags,
                                  ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors) {
    const HRESULT result =
        record("D3DXCreateEffectFromFileA",
               {nameOf(device), str(fileName), defines ? "defines" : "null",
                include ? "include" : "null", hex(flags), pool ? "pool" : "null"});
    *effect = SUCCEEDED(result) ? new ScriptedEffect : nullptr;
    const std::string& text = script().effectErrors;
    if (errors != nullptr) {
        *errors = text.empty() ? nullptr : new ScriptedBuffer(text);
    }
    return result;
}

// --- Input ---

HRESULT DirectInput8Create(HINSTANCE handle, DWORD version, REFIID interfaceId, void** out,
                           IUnknown* outer) {
    const HRESULT result =
        record("DirectInput8Create",
               {instance(handle), hex(version), guid(interfaceId), outer ? "outer" : "null"});
    *out =
        SUCCEEDED(result)
            ? static_cast<IDirectInput8A*>(new ScriptedDirectInput(++script().directInputsCreated))
            : nullptr;
    return result;
}
