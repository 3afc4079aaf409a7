// SPDX-License-Identifier: Zlib
#include "platform/scripted/record.h"

#include <cstdio>

namespace scripted {

// Turns call arguments into log text and keeps the log. The backend formats each argument with
// these helpers, then record joins them into a line, appends it to the Script's calls and looks up
// a queued result. Tests compare lines as text, so changing a helper's output changes what they
// must expect.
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

std::string nameOfWindow(HWND handle) {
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

std::string nameOfInstance(HINSTANCE handle) {
    // Any handle but the instance prints as "null", not just a null one.
    return handle == theInstance ? "instance" : "null";
}

std::string rectText(const RECT& r) {
    return "{" + num(r.left) + ", " + num(r.top) + ", " + num(r.right) + ", " + num(r.bottom) + "}";
}

namespace {

std::string call(const std::string& name, std::initializer_list<std::string> args) {
    std::string line = name + "(";
    bool first = true;
    for (const std::string& arg : args) {
        line += (first ? "" : ", ") + arg;
        first = false;
    }
    return line + ")";
}

}  // namespace

HRESULT record(const std::string& name, std::initializer_list<std::string> args) {
    Script& s = script();
    const std::string line = call(name, args);
    s.calls.push_back(line);
    // The whole line goes first: with results queued under both "GetDC(null)" and "GetDC", that
    // call takes the former and leaves the latter for a later call.
    for (const std::string& key : {line, name}) {
        auto queued = s.results.find(key);
        // A used-up queue stays in the map, so finding the key is not enough.
        if (queued != s.results.end() && !queued->second.empty()) {
            const HRESULT result = queued->second.front();
            queued->second.pop_front();
            return result;
        }
    }
    return S_OK;
}

}  // namespace scripted
