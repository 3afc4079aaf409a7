// SPDX-License-Identifier: Zlib
// Bakes the overlay font's glyph atlas with the native font code, for a backend that has no
// font rasteriser: bake_glyph_atlas FACE WEIGHT HEIGHT DIRECTORY writes the atlas file of that
// font request into DIRECTORY.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/common/glyph_atlas_file.h"
#include "platform/native/font_atlas.h"

static bool readNumber(const char* text, int& value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < -10000 || number > 10000) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

int main(int argc, char** argv) {
    int weight = 0;
    int height = 0;
    if (argc != 5 || !readNumber(argv[2], weight) || !readNumber(argv[3], height)) {
        std::fprintf(stderr, "usage: bake_glyph_atlas FACE WEIGHT HEIGHT DIRECTORY\n");
        return 2;
    }
    const std::optional<FontFace> face = matchFontFace(argv[1], weight, false);
    if (!face) {
        std::fprintf(stderr, "bake_glyph_atlas: no installed face stands for %s at weight %d\n",
                     argv[1], weight);
        return 1;
    }
    const std::optional<GlyphAtlas> atlas = rasteriseGlyphAtlas(*face, height);
    if (!atlas) {
        std::fprintf(stderr, "bake_glyph_atlas: cannot read %s\n", face->file.c_str());
        return 1;
    }
    const std::string path =
        std::string(argv[4]) + "/" + glyphAtlasFileName(argv[1], weight, height, false);
    const std::vector<BYTE> bytes = encodeGlyphAtlas(*atlas);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "bake_glyph_atlas: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
