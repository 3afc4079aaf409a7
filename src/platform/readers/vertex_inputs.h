// SPDX-License-Identifier: Zlib
#pragma once

// Vertex inputs meet by usage: an effect binds the attribute it names for a usage to that
// usage's location, and a declaration feeds its elements to the same locations.
inline constexpr int POSITION_ATTRIBUTE = 0;
inline constexpr int TEXCOORD0_ATTRIBUTE = 1;
inline constexpr int NORMAL_ATTRIBUTE = 2;
inline constexpr int TANGENT_ATTRIBUTE = 3;
