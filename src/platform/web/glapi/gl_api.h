// SPDX-License-Identifier: Zlib
#pragma once

// The GL the web backend draws with: WebGL 2, OpenGL ES 3.0 as emscripten offers it. The shared
// GL objects (platform/gl) include this.

#include <GLES3/gl3.h>
// The extension header needs the types of the one above.
#include <GLES2/gl2ext.h>
