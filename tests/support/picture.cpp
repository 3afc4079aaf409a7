// SPDX-License-Identifier: Zlib
#include "picture.h"

#include <png.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

// Pixels go to and from libpng as they lie in memory: three bytes each, rows from the top.
static_assert(sizeof(Rgb) == 3);

// Both the corner and the size must match, so two empty areas at different places are not equal.
bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Size first, then position: x 5, y 6, width 20, height 10 gives "20 x 10 at (5, 6)".
std::string describe(const Rect& rect) {
    return std::to_string(rect.width) + " x " + std::to_string(rect.height) + " at (" +
           std::to_string(rect.x) + ", " + std::to_string(rect.y) + ")";
}

// The sizes are compared first, so the loop can index both pixel vectors with one counter. A 2 x 3
// and a 3 x 2 picture hold six pixels each and still differ.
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

std::optional<Picture> Picture::readPng(const std::string& path) {
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        return std::nullopt;
    }
    // Set after the header was read, since that call fills in the file's own format. Asking for
    // RGB makes libpng convert grey, palette or 16-bit files to the three bytes of Rgb.
    png.format = PNG_FORMAT_RGB;
    Picture picture(static_cast<int>(png.width), static_cast<int>(png.height));
    // A row stride of 0 means rows packed without padding, which is how pixels_ holds them.
    if (png_image_finish_read(&png, nullptr, picture.pixels_.data(), 0, nullptr) == 0) {
        return std::nullopt;
    }
    return picture;
}

void Picture::writePng(const std::string& path) const {
    if (pixels_.empty()) {
        return;  // PNG has no empty image; nothing was there to show
    }
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width_);
    png.height = static_cast<png_uint_32>(height_);
    png.format = PNG_FORMAT_RGB;
    // Screenshots are many and large: no row filters and light compression.
    png.flags = PNG_IMAGE_FLAG_FAST;
    if (png_image_write_to_file(&png, path.c_str(), 0, pixels_.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot write " + path + ": " + png.message);
    }
}

// The loops start at 0 or the area's edge and stop at whichever ends first, area or picture. With
// x = -2 and width = 5, columns 0 to 2 count. An area wholly outside gives black (0, 0, 0), not a
// division by zero.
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

// Channels are rounded to whole numbers for the text only: 127.6 prints as 128.
std::string describe(const MeanColour& colour) {
    std::ostringstream text;
    text.precision(0);
    text << std::fixed << "mean colour (" << colour.r << ", " << colour.g << ", " << colour.b
         << ")";
    return text.str();
}
