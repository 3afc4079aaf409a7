// SPDX-License-Identifier: Zlib
#pragma once

// Pictures the tests read back (from the screen or a back buffer), the areas they look at,
// and the measures more than one kind of test takes of them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// An area of a picture or of the screen.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

bool operator==(const Rect& a, const Rect& b);
std::string describe(const Rect& rect);

// Rows from the top, pixels from the left.
class Picture {
  public:
    Picture() = default;
    Picture(int width, int height)
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height) {}

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    void set(int x, int y, Rgb colour) {
        pixels_[static_cast<std::size_t>(y) * width_ + x] = colour;
    }
    bool operator==(const Picture& other) const;

    // A PNG file read as 8-bit RGB; nothing when it cannot be read as one.
    static std::optional<Picture> readPng(const std::string& path);
    // Writes an 8-bit RGB PNG, or nothing for an empty picture; throws when the file cannot be
    // written.
    void writePng(const std::string& path) const;

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Rgb> pixels_;
};

// The average colour of the part of the area inside the picture.
struct MeanColour {
    double r = 0;
    double g = 0;
    double b = 0;

    double brightness() const { return (r + g + b) / 3; }
};
MeanColour meanColour(const Picture& picture, const Rect& area);
std::string describe(const MeanColour& colour);
