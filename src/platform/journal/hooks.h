// SPDX-License-Identifier: Zlib
#pragma once

// Where the backends hand their reads to the journal. Each hook takes what the backend read
// from the outside (the live value) and returns what the program sees: the live value itself,
// written to the journal while recording, or the journal's value while replaying. A backend
// calls exactly one hook per read, after making the read itself. Internal to the backends.

#include <cstdint>

#include "platform/journal/journal_format.h"
#include "platform/types.h"
#include "platform/window.h"
#include "platform/xinput.h"

namespace journal {

std::int64_t frequency(std::int64_t live);
std::int64_t counter(std::int64_t live);

// programWindow is the program's window as this backend names it.
HWND foregroundWindow(HWND live, HWND programWindow);

HRESULT acquire(Device device, HRESULT live);
// data holds size bytes of the state the backend read (when live succeeded); while replaying
// it receives the journal's state.
HRESULT deviceState(Device device, HRESULT live, void* data, DWORD size);

// A game controller's slot: live is the backend's result, state what it read. Only a slot
// that held a controller is written; while replaying, a slot the journal has no state for
// next reads as empty.
DWORD gamepadState(DWORD userIndex, DWORD live, XINPUT_STATE* state);

// live and *message are the backend's own result. remove is PM_REMOVE; a message looked at
// without removing it is not written.
BOOL peekMessage(MSG* message, BOOL live, HWND programWindow, bool remove);

// True while replaying: WaitMessage must return at once, as the journal's next message is
// already there.
bool replayingMessages();

}  // namespace journal
