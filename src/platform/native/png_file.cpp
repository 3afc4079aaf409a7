// SPDX-License-Identifier: Zlib
#include "platform/native/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

// libpng reports a failure by a long jump back to the setjmp here, so this frame holds no
// object with a destructor.
bool writeRows(std::FILE* file, std::uint32_t width, std::uint32_t height,
               const std::uint8_t* rows) {
    // With no error handlers given, libpng prints its own message to stderr and then takes the
    // long jump.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // The null test comes first because the jump target lives in png. Every libpng call that can
    // fail through the jump comes after this point, and neither pointer is reassigned in between,
    // so both still hold good values when control returns here to destroy them.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t pitch = std::size_t{3} * width;
    for (std::uint32_t row = 0; row < height; ++row) {
        png_write_row(png, rows + row * pitch);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writeRgbPng(const std::string& path, std::uint32_t width, std::uint32_t height,
                 const std::uint8_t* rows) {
    // Checked before the file is opened, so a size libpng would refuse never truncates a file
    // already at path.
    if (width == 0 || height == 0 || width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = writeRows(file, width, height, rows);
    // Closed whether or not the rows were written. Buffered bytes may reach the disk only here, so
    // a full disk can show up first as a failed close.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}
