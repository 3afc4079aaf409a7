// SPDX-License-Identifier: Zlib
#pragma once

// Device objects that the utility library's calls hand out. Internal to the scripted backend.

#include <string>

#include "platform/direct3d.h"

// A texture of width x height whose surfaces lock as the script says, logged under name.
IDirect3DTexture9* newScriptedTexture(std::string name, UINT width, UINT height);
