// SPDX-License-Identifier: Zlib
#include "platform/common/glyph_atlas_file.h"

#include <cstdint>

namespace {

// Turns a glyph atlas into a flat byte file and back. Encoding appends the magic word, five atlas
// fields, seven fields per glyph and the raw coverage. Decoding takes them in the same order
// through a Reader that tracks its position, and gives up at the first short, out-of-range or
// mismatched value. A field added on one side must be added at the same place on the other.
constexpr std::uint32_t MAGIC = 0x31415456;  // "VTA1"
// Far beyond any overlay font's atlas; guards the size computation against a damaged file.
constexpr int LARGEST_SIDE = 8192;

void put(std::vector<BYTE>& bytes, int value) {
    auto bits = static_cast<std::uint32_t>(value);
    // Low byte first, whatever the machine's own byte order: -13 becomes F3 FF FF FF, and take
    // turns it back into -13.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<BYTE>(bits >> shift));
    }
}

class Reader {
  public:
    explicit Reader(const std::vector<BYTE>& bytes) : bytes_(bytes) {}

    bool take(int& value) {
        // at_ never passes the size, so this unsigned subtraction cannot wrap. A failed take
        // leaves both value and position alone.
        if (bytes_.size() - at_ < 4) {
            return false;
        }
        std::uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // The byte is widened before the shift, so that a high byte moved up by 24 stays
            // unsigned.
            bits |= std::uint32_t{bytes_[at_++]} << shift;
        }
        value = static_cast<int>(bits);
        return true;
    }

    std::size_t left() const { return bytes_.size() - at_; }
    std::size_t at() const { return at_; }

  private:
    const std::vector<BYTE>& bytes_;
    std::size_t at_ = 0;
};

bool inside(const AtlasGlyph& glyph, const GlyphAtlas& atlas) {
    // Subtracting on the atlas side avoids the overflow that glyph.x + glyph.width could have with
    // damaged values. In an atlas 256 wide, a glyph 10 wide fits up to x = 246.
    return glyph.width >= 0 && glyph.height >= 0 && glyph.x >= 0 && glyph.y >= 0 &&
           glyph.x <= atlas.width - glyph.width && glyph.y <= atlas.height - glyph.height;
}

}  // namespace

std::string glyphAtlasFileName(std::string_view face, int weight, int height, bool italic) {
    return std::string(face) + "-" + std::to_string(weight) + "-" + std::to_string(height) +
           (italic ? "-italic" : "") + ".atlas";
}

std::vector<BYTE> encodeGlyphAtlas(const GlyphAtlas& atlas) {
    std::vector<BYTE> bytes;
    put(bytes, static_cast<int>(MAGIC));
    for (int value :
         {atlas.width, atlas.height, atlas.ascent, atlas.lineHeight, atlas.averageWidth}) {
        put(bytes, value);
    }
    for (const AtlasGlyph& glyph : atlas.glyphs) {
        for (int value :
             {glyph.x, glyph.y, glyph.width, glyph.height, glyph.left, glyph.top, glyph.advance}) {
            put(bytes, value);
        }
    }
    bytes.insert(bytes.end(), atlas.coverage.begin(), atlas.coverage.end());
    return bytes;
}

std::optional<GlyphAtlas> decodeGlyphAtlas(const std::vector<BYTE>& bytes) {
    Reader reader(bytes);
    GlyphAtlas atlas;
    int magic = 0;
    // The sides are checked before the glyphs are read, since inside() measures each glyph against
    // them.
    if (!reader.take(magic) || static_cast<std::uint32_t>(magic) != MAGIC ||
        !reader.take(atlas.width) || !reader.take(atlas.height) || !reader.take(atlas.ascent) ||
        !reader.take(atlas.lineHeight) || !reader.take(atlas.averageWidth) || atlas.width < 1 ||
        atlas.height < 1 || atlas.width > LARGEST_SIDE || atlas.height > LARGEST_SIDE) {
        return std::nullopt;
    }
    for (AtlasGlyph& glyph : atlas.glyphs) {
        if (!reader.take(glyph.x) || !reader.take(glyph.y) || !reader.take(glyph.width) ||
            !reader.take(glyph.height) || !reader.take(glyph.left) || !reader.take(glyph.top) ||
            !reader.take(glyph.advance) || !inside(glyph, atlas)) {
            return std::nullopt;
        }
    }
    const std::size_t coverage =
        static_cast<std::size_t>(atlas.width) * static_cast<std::size_t>(atlas.height);
    // The rest must match exactly: a 256 by 128 atlas needs 32768 bytes, and one more or one fewer
    // is refused.
    if (reader.left() != coverage) {
        return std::nullopt;
    }
    atlas.coverage.assign(bytes.begin() + static_cast<std::ptrdiff_t>(reader.at()), bytes.end());
    return atlas;
}
