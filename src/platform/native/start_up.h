// SPDX-License-Identifier: Zlib
#pragma once

// The native backend's start-up, from the backend's start to the window's first showing (or
// the start-up's failure, or the backend's stop), and what it does differently from the frames
// that follow: it makes sure the display answers before SDL connects; it keeps large blocks
// mapped apart from the heap (start-up decodes images and rasterises the font in buffers of
// megabytes that it frees at once, whose pages would otherwise stay resident behind what the
// frames keep); it loads the GL driver and fontconfig's configuration on a warm-up thread
// (warm_up.h); it reads the textures named ahead on threads of their own; and SIGINT and
// SIGTERM end the program at once, since there is nothing yet to save and no window to close.
// Afterwards they close the window like its close button (SDL's quit event). Main-thread calls.

#include <fontconfig/fontconfig.h>

#include <optional>
#include <string>

#include "platform/readers/jpeg_decoder.h"

// Begins the start-up and SDL's event subsystem with it. False, with the reason written to
// stderr, when the display SDL would connect to cannot be used: it did not answer within a few
// seconds, hung up, or spoke another protocol.
bool beginStartUp();
// Ends it: the heap, the signals and the threads go back to what the frames want. Each start-up
// ends once; further calls do nothing.
void endStartUp();

// The configuration the warm-up thread loaded, handed over once to the caller, who frees it;
// null when there is none to take.
FcConfig* takeWarmFontConfig();

// A texture file's image read ahead (readTextureAhead in platform/files.h), and the path it was
// read from.
struct LocatedImage {
    std::string path;
    DecodedImage image;
};
// The image read ahead for the file, waited for if its read still runs; nothing when it was
// not read ahead or its read failed (the caller then reads the file itself and reports why).
std::optional<LocatedImage> takeTextureReadAhead(const char* fileName);
