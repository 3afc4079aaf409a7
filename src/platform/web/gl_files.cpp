// SPDX-License-Identifier: Zlib
// What the GL objects read in the page: its single file system, which the page filled before
// the program started; JPEGs the browser decoded as the page loaded them; and glyph atlases
// the native font code baked at build time.

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/common/glyph_atlas_file.h"
#include "platform/gl/backend_files.h"
#include "platform/readers/effect_format.h"

// The page has no message box of its own for reasons: they go to its console at once.
void noteFailureReason(std::string_view subject, std::string_view reason) {
    std::fprintf(stderr, "Vantorel: %.*s: %.*s\n", static_cast<int>(subject.size()), subject.data(),
                 static_cast<int>(reason.size()), reason.data());
}

std::optional<std::string> readEffectText(const char* fileName, std::string* shownName) {
    *shownName = fileName;
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        noteFailureReason(fileName, "the page holds no such file");
        return std::nullopt;
    }
    std::string text(MAX_EFFECT_SOURCE_BYTES + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad()) {
        noteFailureReason(fileName, "the file cannot be read");
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

// The browser's decoder gives R, G, B, A rows.
std::optional<DecodedImage> readTextureImage(const char* fileName, std::string* shownName) {
    *shownName = fileName;
    DecodedImage image;
    const std::unique_ptr<BYTE, decltype(&std::free)> pixels(
        reinterpret_cast<BYTE*>(
            emscripten_get_preloaded_image_data(fileName, &image.width, &image.height)),
        &std::free);
    if (pixels == nullptr) {
        noteFailureReason(fileName, "the page holds no image by that name");
        return std::nullopt;
    }
    if (image.width < 1 || image.height < 1 || image.width > JPEG_LIMITS.maxSide ||
        image.height > JPEG_LIMITS.maxSide) {
        noteFailureReason(fileName, "the image is " + std::to_string(image.width) + " x " +
                                        std::to_string(image.height) + ", beyond " +
                                        std::to_string(JPEG_LIMITS.maxSide) + " on a side");
        return std::nullopt;
    }
    image.bytesPerPixel = 4;
    const std::size_t bytes = std::size_t{4} * static_cast<std::size_t>(image.width) *
                              static_cast<std::size_t>(image.height);
    image.pixels.resize(bytes);
    const BYTE* from = pixels.get();
    for (std::size_t i = 0; i < bytes; i += 4) {
        image.pixels[i] = from[i + 2];
        image.pixels[i + 1] = from[i + 1];
        image.pixels[i + 2] = from[i];
        image.pixels[i + 3] = 0xFF;
    }
    return image;
}

// Fetches the page's file at path (beside the page) into the program's file system at the same
// path; false when the page has none.
// clang-format off
EM_ASYNC_JS(int, jsFetchPageFile, (const char* name), {
    const path = UTF8ToString(name);
    try {
        const response = await fetch(locateFile(path));
        if (!response.ok) return 0;
        const bytes = new Uint8Array(await response.arrayBuffer());
        const folder = path.substring(0, path.lastIndexOf('/'));
        if (folder && !FS.analyzePath(folder).exists) FS.mkdirTree(folder);
        FS.writeFile(path, bytes);
        return 1;
    } catch (error) {
        return 0;
    }
});
// clang-format on

// Atlases live in the page's fonts folder, one file per font request, fetched when a font asks
// for one (a page at another pixel ratio asks for another size); a request nobody baked an
// atlas for has no face, as a missing font has none on the desktop.
std::optional<GlyphAtlas> readGlyphAtlas(const char* face, int weight, int height, bool italic) {
    const std::string path = "fonts/" + glyphAtlasFileName(face, weight, height, italic);
    std::ifstream file(path, std::ios::binary);
    if (!file && jsFetchPageFile(path.c_str()) != 0) {
        file.open(path, std::ios::binary);
    }
    if (!file) {
        noteFailureReason(path, "no glyph atlas was baked for this page");
        return std::nullopt;
    }
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    std::optional<GlyphAtlas> atlas = decodeGlyphAtlas(bytes);
    if (!atlas) {
        noteFailureReason(path, "not a glyph atlas");
    }
    return atlas;
}
