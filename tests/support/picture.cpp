// SPDX-License-Identifier: Zlib
#include "picture.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// A PNG chunk: length, type, data, and the CRC over type and data.
void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::string describe(const Rect& rect) {
    return std::to_string(rect.width) + " x " + std::to_string(rect.height) + " at (" +
           std::to_string(rect.x) + ", " + std::to_string(rect.y) + ")";
}

bool Picture::operator==(const Picture& other) const {
    if (width_ != other.width_ || height_ != other.height_) {
        return false;
    }
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const Rgb a = pixels_[i];
        const Rgb b = other.pixels_[i];
        if (a.r != b.r || a.g != b.g || a.b != b.b) {
            return false;
        }
    }
    return true;
}

void Picture::writePng(const std::string& path) const {
    // Every row starts with filter type 0 (none).
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height_) * (1 + 3 * width_));
    for (int y = 0; y < height_; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width_; ++x) {
            const Rgb pixel = at(x, y);
            raw.push_back(static_cast<char>(pixel.r));
            raw.push_back(static_cast<char>(pixel.g));
            raw.push_back(static_cast<char>(pixel.b));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_SPEED) != Z_OK) {
        throw std::runtime_error("cannot compress the picture for " + path);
    }
    packed.resize(packedSize);

    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width_));
    appendBigEndian(header, static_cast<std::uint32_t>(height_));
    header +=
        std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace

    std::string png = "\x89PNG\r\n\x1a\n";
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");

    std::ofstream file(path, std::ios::binary);
    file.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

MeanColour meanColour(const Picture& picture, const Rect& area) {
    MeanColour sum;
    long count = 0;
    for (int y = std::max(area.y, 0); y < area.y + area.height && y < picture.height(); ++y) {
        for (int x = std::max(area.x, 0); x < area.x + area.width && x < picture.width(); ++x) {
            const Rgb pixel = picture.at(x, y);
            sum.r += pixel.r;
            sum.g += pixel.g;
            sum.b += pixel.b;
            ++count;
        }
    }
    if (count == 0) {
        return sum;
    }
    return {sum.r / count, sum.g / count, sum.b / count};
}

std::string describe(const MeanColour& colour) {
    std::ostringstream text;
    text.precision(0);
    text << std::fixed << "mean colour (" << colour.r << ", " << colour.g << ", " << colour.b
         << ")";
    return text.str();
}
