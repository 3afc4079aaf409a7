// SPDX-License-Identifier: Zlib
#pragma once

// How large the native backend lets the window grow, beside the back buffer's own limits.
// Native-internal.

#include "platform/gl/back_buffer_size.h"

// The largest client area a window may have: the span of all the displays together. A window
// larger than the whole desktop shows nothing more, while the window system's buffers for it
// grow with its size (on a software renderer, to gigabytes).
PixelSize clientSizeLimit();
