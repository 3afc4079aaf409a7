// SPDX-License-Identifier: Zlib
#pragma once

// Which attribute location a vertex declaration's element feeds, shared by the devices.

#include "platform/direct3d.h"
#include "platform/readers/vertex_inputs.h"

// The location for a declaration element's usage and usage index; -1 for one no effect reads.
int vertexAttributeLocation(BYTE usage, BYTE usageIndex);
