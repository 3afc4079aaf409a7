// SPDX-License-Identifier: Zlib
#pragma once

// Gives back the one reference a holder owns and empties it; an empty holder is skipped, so
// releasing everything is safe after a partial start-up.
template <typename Interface>
void releaseObject(Interface*& holder) {
    if (holder) {
        holder->Release();
        holder = nullptr;
    }
}
