// SPDX-License-Identifier: Zlib
#pragma once

// A Wayland compositor maps a surface, and so gives it the keyboard focus, only once a buffer
// has been committed to it; the program draws only while its window has the focus. Showing a
// hidden window there therefore presents one blank frame at once. Native-internal.

#include "platform/native/backend.h"

// Presents a black frame into the window when the video driver maps windows only with a
// buffer and a GL context is current on the window; does nothing otherwise (on X11 a shown
// window is mapped at once).
void presentFirstBuffer(NativeWindow& window);
