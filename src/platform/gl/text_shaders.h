// SPDX-License-Identifier: Zlib
#pragma once

// The overlay font's shaders: quads in target pixels, coloured by a coverage texture's red
// channel (the glyph atlas's, or the text's own, drawn from it).
// Each follows the GL's own preamble (shaderPreamble(): version and precision), so the same
// text serves desktop GLSL and GLSL ES. Backend-internal.

#include "gl_api.h"

inline constexpr const char* TEXT_VERTEX_SHADER = R"(uniform vec2 targetSize;
uniform vec2 atlasSize;
in vec2 position;
in vec2 atlasPosition;
out vec2 atlasCoordinate;
void main() {
    // Target pixels, y down, to clip space.
    gl_Position = vec4(position.x / targetSize.x * 2.0 - 1.0,
                       1.0 - position.y / targetSize.y * 2.0, 0.0, 1.0);
    atlasCoordinate = atlasPosition / atlasSize;
}
)";

inline constexpr const char* TEXT_FRAGMENT_SHADER = R"(uniform sampler2D atlas;
uniform vec4 color;
in vec2 atlasCoordinate;
out vec4 fragment;
void main() {
    float coverage = texture(atlas, atlasCoordinate).r;
    // Blending nothing over the target leaves it as it is.
    if (coverage == 0.0) {
        discard;
    }
    fragment = vec4(color.rgb, color.a * coverage);
}
)";

inline constexpr GLuint POSITION_LOCATION = 0;
inline constexpr GLuint ATLAS_POSITION_LOCATION = 1;
