// SPDX-License-Identifier: Zlib
#include "platform/native/font_atlas.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Finds an installed font file for a family name and draws its characters into one coverage image.
// matchFontFace asks fontconfig for the nearest face, then turns it down unless its name and
// weight stand for what was asked. rasteriseGlyphAtlas opens such a face with FreeType, turns the
// wanted height into an em size, renders the characters one by one and packs them on shelves. Both
// return nothing when a step they depend on fails, and the library handles are freed by their
// owners on each way out.
struct MetricAlias {
    std::string_view family;
    std::string_view standIns[2];
};

// Faces drawn to the same metrics, so that text lays out as with the original.
constexpr MetricAlias METRIC_ALIASES[] = {
    {"Arial", {"Liberation Sans", "Arimo"}},
    {"Times New Roman", {"Liberation Serif", "Tinos"}},
    {"Courier New", {"Liberation Mono", "Cousine"}},
};

// The sizes are compared first because the views need not end in a zero byte, and strncasecmp must
// not read past either.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The aliases work one way: Arimo is accepted for Arial, but Arial is not accepted for Arimo.
bool standsFor(std::string_view matched, std::string_view requested) {
    if (sameName(matched, requested)) {
        return true;
    }
    for (const MetricAlias& alias : METRIC_ALIASES) {
        if (sameName(alias.family, requested)) {
            return std::any_of(
                std::begin(alias.standIns), std::end(alias.standIns),
                [&](std::string_view standIn) { return sameName(matched, standIn); });
        }
    }
    return false;
}

bool familyStandsFor(FcPattern* match, std::string_view requested) {
    FcChar8* family = nullptr;
    // A face can carry several family names, for example in different languages; one that fits is
    // enough.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        if (standsFor(reinterpret_cast<const char*>(family), requested)) {
            return true;
        }
    }
    return false;
}

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

constexpr int GDI_REGULAR = 400;
constexpr int GDI_SEMIBOLD = 600;

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

constexpr int DEFAULT_EM_PIXELS = 13;  // 10 points at 96 dots per inch
constexpr int MIN_ATLAS_WIDTH = 512;
// Larger text than this is no overlay; it would also make an atlas of gigabytes.
constexpr int MAX_EM_PIXELS = 256;
constexpr int GLYPH_PADDING = 1;
constexpr int FIRST_CHARACTER = 0x20;

// FreeType counts in 64ths of a pixel, and a part of a pixel takes a whole one: 64 gives 1, 65
// gives 2.
int ceilPixels(FT_Pos value26_6) {
    return static_cast<int>((value26_6 + 63) >> 6);
}

// A positive height is the cell (ascender to descender); the em is that part of it.
int emPixels(FT_Face face, int height) {
    // A negative height is the em itself, so -16 gives 16. One beyond the limit becomes 257, which
    // the caller refuses; testing before negating also keeps the lowest int from overflowing.
    if (height < 0) {
        return height < -MAX_EM_PIXELS ? MAX_EM_PIXELS + 1 : -height;
    }
    if (height == 0) {
        return DEFAULT_EM_PIXELS;
    }
    // The descender is normally negative, so subtracting it adds the part below the baseline. With
    // ascender 1854, descender -434 and 2048 units per em, the cell is 2288, and a height of 16
    // gives an em of 14.
    long cell = face->ascender - face->descender;
    if (cell <= 0) {
        return height;
    }
    return std::max(
        1, static_cast<int>(std::lround(static_cast<double>(face->units_per_EM) * height / cell)));
}

// The font's own average is in font units and is scaled to the em: 904 of 2048 units at em 14
// gives 6 pixels. Without it the advance of "x" serves, which is in pixels only because the caller
// has already set the face's size.
int averageWidth(FT_Face face, int em) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->xAvgCharWidth > 0 && face->units_per_EM > 0) {
        return std::max(1, static_cast<int>(std::lround(static_cast<double>(os2->xAvgCharWidth) *
                                                        em / face->units_per_EM)));
    }
    if (FT_Load_Char(face, 'x', FT_LOAD_DEFAULT) == 0) {
        return std::max(1, static_cast<int>((face->glyph->advance.x + 32) >> 6));
    }
    return std::max(1, em / 2);
}

// The coverage of one bitmap row; a negative pitch means the rows are stored bottom-up.
const BYTE* bitmapRow(const FT_Bitmap& bitmap, unsigned row) {
    const BYTE* top = bitmap.buffer;
    if (bitmap.pitch < 0) {
        // With pitch -4 and 3 rows the top row starts 8 bytes into the buffer, and adding the
        // pitch for each row walks back to its start.
        top -= static_cast<std::ptrdiff_t>(bitmap.pitch) * (bitmap.rows - 1);
    }
    return top + static_cast<std::ptrdiff_t>(bitmap.pitch) * row;
}

BYTE coverageAt(const FT_Bitmap& bitmap, const BYTE* row, unsigned x) {
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // One bit per pixel, the leftmost in the highest bit: x = 10 is read from byte 1 with mask
        // 0x20.
        return (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    }
    return row[x];
}

struct RenderedGlyph {
    AtlasGlyph placement;
    std::vector<BYTE> coverage;  // width * height
};

RenderedGlyph renderGlyph(FT_Face face, unsigned character) {
    RenderedGlyph glyph;
    if (FT_Load_Char(face, character, FT_LOAD_RENDER) != 0) {
        return glyph;
    }
    FT_GlyphSlot slot = face->glyph;
    // Set before the bitmap is looked at, so that a blank such as the space still moves the text
    // on. Adding 32 rounds to the nearest pixel.
    glyph.placement.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bitmap = slot->bitmap;
    bool readable =
        bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!readable || bitmap.width == 0 || bitmap.rows == 0) {
        return glyph;
    }
    glyph.placement.width = static_cast<int>(bitmap.width);
    glyph.placement.height = static_cast<int>(bitmap.rows);
    glyph.placement.left = slot->bitmap_left;
    glyph.placement.top = slot->bitmap_top;
    // The face has one glyph slot, which the next load overwrites, so the coverage is copied out
    // here, row by row and without the bitmap's padding.
    glyph.coverage.resize(std::size_t{bitmap.width} * bitmap.rows);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const BYTE* row = bitmapRow(bitmap, y);
        for (unsigned x = 0; x < bitmap.width; ++x) {
            glyph.coverage[std::size_t{y} * bitmap.width + x] = coverageAt(bitmap, row, x);
        }
    }
    return glyph;
}

// Shelves left to right, top to bottom; the atlas is as tall as the glyphs need.
void packGlyphs(std::vector<RenderedGlyph>& glyphs, int em, GlyphAtlas& atlas) {
    // About sixteen glyphs a shelf keeps the atlas far below any texture size limit.
    const int atlasWidth = std::max(MIN_ATLAS_WIDTH, 16 * em);
    int x = GLYPH_PADDING, y = GLYPH_PADDING, shelfHeight = 0;
    for (RenderedGlyph& glyph : glyphs) {
        AtlasGlyph& place = glyph.placement;
        // Glyphs without pixels take no room on a shelf.
        if (place.width == 0) {
            continue;
        }
        // The right-hand padding counts too: at width 512 and x = 500, a glyph 11 wide still fits,
        // while one 12 wide would end at 513 and starts a new shelf.
        if (x + place.width + GLYPH_PADDING > atlasWidth) {
            x = GLYPH_PADDING;
            y += shelfHeight + GLYPH_PADDING;
            shelfHeight = 0;
        }
        place.x = x;
        place.y = y;
        x += place.width + GLYPH_PADDING;
        shelfHeight = std::max(shelfHeight, place.height);
    }
    // The height is known only once the last shelf is filled, so the image is allocated after the
    // placing and the pixels are copied in a second pass. The zero fill leaves the gaps between
    // glyphs empty.
    atlas.width = atlasWidth;
    atlas.height = y + shelfHeight + GLYPH_PADDING;
    atlas.coverage.assign(static_cast<std::size_t>(atlasWidth) * atlas.height, 0);
    for (const RenderedGlyph& glyph : glyphs) {
        const AtlasGlyph& place = glyph.placement;
        for (int row = 0; row < place.height; ++row) {
            std::copy_n(
                glyph.coverage.begin() + std::ptrdiff_t{row} * place.width, place.width,
                atlas.coverage.begin() + (std::ptrdiff_t{place.y} + row) * atlasWidth + place.x);
        }
    }
}

}  // namespace

std::optional<FontFace> matchFontFace(std::string_view family, int weight, bool italic,
                                      FcConfig* loaded) {
    // Takes ownership of a configuration passed in and destroys it on return, even when no face is
    // found, so the caller must not use it afterwards.
    std::unique_ptr<FcConfig, ConfigDeleter> config(loaded != nullptr ? loaded
                                                                      : FcInitLoadConfigAndFonts());
    Pattern pattern(FcPatternCreate());
    if (!config || !pattern) {
        return std::nullopt;
    }
    std::string familyName(family);
    // Weight 0 means no preference and is treated as regular; others are held to 1 to 1000.
    int gdiWeight = weight == 0 ? GDI_REGULAR : std::clamp(weight, 1, 1000);
    FcPatternAddString(pattern.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(familyName.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(gdiWeight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // fontconfig needs both substitutions done before it matches; they apply the user's rules and
    // fill in what the pattern leaves open.
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(config.get(), pattern.get(), &result));
    // FcFontMatch gives the nearest face it has, even one of an unrelated family, so the name has
    // to be checked.
    if (!match || !familyStandsFor(match.get(), family)) {
        return std::nullopt;
    }
    int matchedWeight = 0;
    FcChar8* file = nullptr;
    FontFace face;
    // Only the side of semi-bold has to agree: a request for 500 accepts a regular face, while one
    // for 700 refuses it. The two weights are on different scales, hence the two thresholds.
    if (FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &matchedWeight) != FcResultMatch ||
        (matchedWeight >= FC_WEIGHT_DEMIBOLD) != (gdiWeight >= GDI_SEMIBOLD) ||
        FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
        return std::nullopt;
    }
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &face.index);
    face.file = reinterpret_cast<const char*>(file);
    return face;
}

std::optional<GlyphAtlas> rasteriseGlyphAtlas(const FontFace& fontFace, int height) {
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) {
        return std::nullopt;
    }
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), fontFace.file.c_str(), fontFace.index, &rawFace) != 0) {
        return std::nullopt;
    }
    // Declared after the library so that it is destroyed first: FT_Done_FreeType frees the faces
    // still open, and freeing this one afterwards would be a second time.
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);
    int em = emPixels(face.get(), height);
    // The size must be set before the metrics are read or a glyph is loaded, as both depend on it.
    // A width of 0 means the same as the height.
    if (em > MAX_EM_PIXELS || FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(em)) != 0) {
        return std::nullopt;
    }
    GlyphAtlas atlas;
    const FT_Size_Metrics& metrics = face->size->metrics;
    atlas.ascent = ceilPixels(metrics.ascender);
    // The two parts are rounded up separately: an ascender of 832 and a descender of -200 give 13
    // + 4 = 17 pixels.
    atlas.lineHeight = atlas.ascent + ceilPixels(-metrics.descender);
    atlas.averageWidth = averageWidth(face.get(), em);
    std::vector<RenderedGlyph> glyphs;
    // A character that cannot be rendered still gets an entry, so that entry i stays the character
    // 0x20 + i, which the last loop relies on.
    for (unsigned character = FIRST_CHARACTER; character < atlas.glyphs.size(); ++character) {
        glyphs.push_back(renderGlyph(face.get(), character));
    }
    // Packing fills in each glyph's place in the image, so the placements are copied to the atlas
    // only after it.
    packGlyphs(glyphs, em, atlas);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        atlas.glyphs[FIRST_CHARACTER + i] = glyphs[i].placement;
    }
    return atlas;
}
