// SPDX-License-Identifier: Zlib
#include "platform/scripted/script.h"

#include <algorithm>

#include "platform/scripted/record.h"

using scripted::theInstance;
using scripted::theWindow;

// Holds the one Script that the backend and the tests share, with the helpers that fill and read
// it. A test queues results, messages and key states, runs code, then searches the call log or
// lists the objects still referenced. State carries over from call to call, as nothing here resets
// it.
Script& script() {
    // Never destroyed: the input singletons release their devices at process exit, after
    // any ordinary static would be gone.
    static Script* const theScript = new Script;
    return *theScript;
}

// Appends behind results already queued: fail(key, S_OK) and then fail(key) lets one call pass and
// fails the next.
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

int Script::indexOf(const std::string& call, int from) const {
    for (int i = std::max(from, 0); i < static_cast<int>(calls.size()); ++i) {
        if (calls[static_cast<std::size_t>(i)] == call) {
            return i;
        }
    }
    return -1;
}

void Script::post(UINT message, WPARAM wParam, LPARAM lParam) {
    messages.push_back({theWindow, message, wParam, lParam, 0, {}});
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
    // DirectInput reports a key as down by the high bit of its byte.
    script().keys[key] = 0x80;
}
void releaseKey(BYTE key) {
    script().keys[key] = 0x00;
}
HINSTANCE scriptedInstance() {
    return theInstance;
}
