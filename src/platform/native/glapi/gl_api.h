// SPDX-License-Identifier: Zlib
#pragma once

// The GL the native backend draws with: desktop OpenGL 3.3 core, its entry points loaded by
// libepoxy. The shared GL objects (platform/gl) include this.

#include <epoxy/gl.h>
