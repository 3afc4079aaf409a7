// SPDX-License-Identifier: Zlib
#include "platform/native/size_limits.h"

#include <SDL.h>

#include <algorithm>

PixelSize clientSizeLimit() {
    // An empty rectangle adds nothing to a union. Displays of 1920 x 1080 at (0, 0) and 1280 x
    // 1024 at (1920, 0) give 3200 x 1080.
    SDL_Rect span = {};
    const int displays = SDL_GetNumVideoDisplays();
    for (int display = 0; display < displays; ++display) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(display, &bounds) == 0) {
            SDL_UnionRect(&span, &bounds, &span);
        }
    }
    // If no display answers, the span stays empty and the limit is 1 x 1, never zero.
    return {static_cast<std::uint32_t>(std::max(span.w, 1)),
            static_cast<std::uint32_t>(std::max(span.h, 1))};
}
