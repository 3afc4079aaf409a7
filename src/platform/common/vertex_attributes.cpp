// SPDX-License-Identifier: Zlib
#include "platform/common/vertex_attributes.h"

// Maps a declaration element to its shared attribute location. Only usage index 0 has one, so a
// second texture coordinate set gives -1, as an unlisted usage does.
int vertexAttributeLocation(BYTE usage, BYTE usageIndex) {
    if (usageIndex != 0) {
        return -1;
    }
    switch (usage) {
        case D3DDECLUSAGE_POSITION:
            return POSITION_ATTRIBUTE;
        case D3DDECLUSAGE_TEXCOORD:
            return TEXCOORD0_ATTRIBUTE;
        case D3DDECLUSAGE_NORMAL:
            return NORMAL_ATTRIBUTE;
        case D3DDECLUSAGE_TANGENT:
            return TANGENT_ATTRIBUTE;
        default:
            return -1;
    }
}
