// SPDX-License-Identifier: Zlib
// What the GL objects read on the desktop: asset files from the data folders (regular files
// only), JPEGs through TurboJPEG (or the image the start-up read ahead), and glyph atlases
// rasterised from the installed font.

#include "platform/files.h"
#include "platform/gl/backend_files.h"
#include "platform/native/backend.h"
#include "platform/native/data_files.h"
#include "platform/native/font_atlas.h"
#include "platform/native/start_up.h"
#include "platform/readers/asset_file.h"
#include "platform/readers/effect_format.h"

// The file where the data folders have it, or nothing with the reason noted under its path.
static std::optional<std::string> readDataFile(const char* fileName, std::size_t limit,
                                               std::string* shownName) {
    *shownName = locateDataFile(fileName);
    std::string reason;
    std::optional<std::string> bytes = readAssetFile(shownName->c_str(), limit, &reason);
    if (!bytes) {
        noteFailureReason(*shownName, dataFileReason(fileName, *shownName, reason));
    }
    return bytes;
}

std::optional<std::string> readEffectText(const char* fileName, std::string* shownName) {
    return readDataFile(fileName, MAX_EFFECT_SOURCE_BYTES, shownName);
}

static std::optional<DecodedImage> decodeTextureFile(const std::string& file, std::string* reason) {
    return decodeJpeg(reinterpret_cast<const BYTE*>(file.data()), file.size(), reason);
}

std::optional<DecodedImage> readTextureImage(const char* fileName, std::string* shownName) {
    if (std::optional<LocatedImage> ahead = takeTextureReadAhead(fileName)) {
        *shownName = std::move(ahead->path);
        return std::move(ahead->image);
    }
    std::optional<std::string> bytes = readDataFile(fileName, JPEG_LIMITS.maxFileBytes, shownName);
    if (!bytes) {
        return std::nullopt;
    }
    std::string reason;
    std::optional<DecodedImage> image = decodeTextureFile(*bytes, &reason);
    if (!image) {
        noteFailureReason(*shownName, dataFileReason(fileName, *shownName, reason));
    }
    return image;
}

std::optional<GlyphAtlas> readGlyphAtlas(const char* face, int weight, int height, bool italic) {
    std::optional<FontFace> installed = matchFontFace(face, weight, italic, takeWarmFontConfig());
    if (!installed) {
        return std::nullopt;
    }
    return rasteriseGlyphAtlas(*installed, height);
}
