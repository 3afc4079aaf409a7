// SPDX-License-Identifier: Zlib
#pragma once

// The record every scripted call goes through: the handles the backend hands out, how call
// arguments print in the log, and the reference-counted base of the scripted objects.
// Internal to the scripted backend.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/scripted/script.h"

namespace scripted {

// Stand-ins for the handles the layer hands out; only their identity matters.
template <typename Handle>
Handle fakeHandle(std::uintptr_t value) {
    return reinterpret_cast<Handle>(value);
}
inline const HWND theWindow = fakeHandle<HWND>(0x1000);
inline const HINSTANCE theInstance = fakeHandle<HINSTANCE>(0x400000);

// --- Formatting of log arguments ---

std::string num(long long value);
std::string hex(unsigned long long value);
std::string flt(float value);
std::string str(LPCSTR text);
std::string nameOfWindow(HWND handle);
std::string nameOfInstance(HINSTANCE handle);
std::string rectText(const RECT& r);

// Logs the call and returns its result: a result queued for the whole line, else one queued
// for the call's name, else success.
HRESULT record(const std::string& name, std::initializer_list<std::string> args);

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

}  // namespace scripted
