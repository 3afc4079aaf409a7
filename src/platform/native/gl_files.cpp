// SPDX-License-Identifier: Zlib
// What the GL objects read on the desktop: asset files from the data folders (regular files
// only), JPEGs through TurboJPEG (also ahead of time, on threads of their own), and glyph
// atlases rasterised from the installed font.

#include <algorithm>
#include <future>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/gl/backend_files.h"
#include "platform/native/backend.h"
#include "platform/native/data_files.h"
#include "platform/native/font_atlas.h"
#include "platform/native/warm_up.h"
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

namespace {

std::optional<DecodedImage> decodeTextureFile(const std::string& file, std::string* reason) {
    return decodeJpeg(reinterpret_cast<const BYTE*>(file.data()), file.size(), reason);
}

// A texture file's image read ahead, and the path it was read from.
struct LocatedImage {
    std::string path;
    DecodedImage image;
};

struct TextureReadAhead {
    std::string name;
    std::future<std::optional<LocatedImage>> image;
};

// Main-thread state. At exit the futures wait for reads still running.
std::vector<TextureReadAhead> texturesReadAhead;

// Leaves every message to the call that takes the image: on any failure that call reads the
// file again and reports it.
std::optional<LocatedImage> readQuietly(const std::string& name) {
    std::optional<std::string> path = findDataFile(name.c_str());
    if (!path) {
        return std::nullopt;
    }
    std::string reason;
    std::optional<std::string> bytes =
        readAssetFile(path->c_str(), JPEG_LIMITS.maxFileBytes, &reason);
    if (!bytes) {
        return std::nullopt;
    }
    std::optional<DecodedImage> image = decodeTextureFile(*bytes, &reason);
    if (!image) {
        return std::nullopt;
    }
    return LocatedImage{std::move(*path), std::move(*image)};
}

std::vector<TextureReadAhead>::iterator readAheadOf(const char* fileName) {
    return std::find_if(
        texturesReadAhead.begin(), texturesReadAhead.end(),
        [fileName](const TextureReadAhead& ahead) { return ahead.name == fileName; });
}

std::optional<LocatedImage> takeReadAhead(const char* fileName) {
    const auto found = readAheadOf(fileName);
    if (found == texturesReadAhead.end()) {
        return std::nullopt;
    }
    std::optional<LocatedImage> image = found->image.get();
    texturesReadAhead.erase(found);
    return image;
}

}  // namespace

void readTextureAhead(const char* fileName) {
    if (fileName == nullptr || readAheadOf(fileName) != texturesReadAhead.end()) {
        return;
    }
    try {
        std::string name = fileName;
        std::future<std::optional<LocatedImage>> image =
            std::async(std::launch::async, readQuietly, name);
        texturesReadAhead.push_back({std::move(name), std::move(image)});
    } catch (const std::system_error&) {
        // No thread: the call reads the file itself.
    }
}

std::optional<DecodedImage> readTextureImage(const char* fileName, std::string* shownName) {
    if (std::optional<LocatedImage> ahead = takeReadAhead(fileName)) {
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
