// SPDX-License-Identifier: Zlib
#pragma once

// What the shared GL objects read through the backend they are built into, each backend
// defining these for its own files: the effect's text, a texture's image, the font's glyph
// atlas. Each returns nothing on failure, having noted why (noteFailureReason), and gives the
// name the file is known by in messages through shownName.

#include <optional>
#include <string>
#include <string_view>

#include "platform/readers/font_layout.h"
#include "platform/readers/jpeg_decoder.h"

// The text of an effect file, read to one byte past the largest source the parser takes, so it
// can tell an oversized file without the whole of it being read.
std::optional<std::string> readEffectText(const char* fileName, std::string* shownName);
// A texture file's image: rows of B, G, R, unused bytes, or one grey byte per pixel.
std::optional<DecodedImage> readTextureImage(const char* fileName, std::string* shownName);
// The glyph atlas of a font request (GDI's weight 0 to 1000, height and slant), or nothing
// when the face is not there.
std::optional<GlyphAtlas> readGlyphAtlas(const char* face, int weight, int height, bool italic);

// Keeps "Vantorel: subject: reason" to be shown where the backend shows why a load failed.
void noteFailureReason(std::string_view subject, std::string_view reason);
