// SPDX-License-Identifier: Zlib
#include "platform/native/jpeg_decoder.h"

#include <turbojpeg.h>

#include <cstdio>
#include <memory>

namespace {

struct DecompressorDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Decompressor = std::unique_ptr<void, DecompressorDeleter>;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads at most limit + 1 bytes, so an oversized file (or an endless stream) is noticed
// without reading it whole.
std::optional<std::vector<BYTE>> readBoundedFile(const char* path, std::size_t limit) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) {
        return std::nullopt;
    }
    std::vector<BYTE> bytes;
    BYTE chunk[65536];
    while (bytes.size() <= limit) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk) {
            break;
        }
    }
    if (std::ferror(file.get()) || bytes.size() > limit) {
        return std::nullopt;
    }
    return bytes;
}

struct FrameHeader {
    int width = 0;
    int height = 0;
    int components = 0;
};

bool isFrameMarker(BYTE marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The sizes and component count of the frame, read from the markers before the first scan.
std::optional<FrameHeader> readFrameHeader(const BYTE* data, std::size_t size) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        return std::nullopt;
    }
    std::size_t at = 2;
    while (at + 4 <= size) {
        BYTE marker = data[at + 1];
        if (data[at] != 0xFF || marker == 0xD9 || marker == 0xDA) {
            return std::nullopt;
        }
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        std::size_t length = std::size_t{data[at + 2]} << 8 | data[at + 3];
        if (length < 2) {
            return std::nullopt;
        }
        if (isFrameMarker(marker)) {
            if (length < 8 || at + 10 > size) {
                return std::nullopt;
            }
            return FrameHeader{data[at + 7] << 8 | data[at + 8], data[at + 5] << 8 | data[at + 6],
                               data[at + 9]};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

bool acceptableSize(int width, int height) {
    return width >= 1 && height >= 1 && width <= MAX_JPEG_SIDE && height <= MAX_JPEG_SIDE;
}

}  // namespace

std::optional<DecodedImage> decodeJpeg(const BYTE* data, std::size_t size) {
    if (data == nullptr || size == 0 || size > MAX_JPEG_FILE_BYTES) {
        return std::nullopt;
    }
    Decompressor decompressor(tjInitDecompress());
    if (!decompressor) {
        return std::nullopt;
    }
    // The header alone: the size is checked before any pixel memory is asked for.
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    bool grey = false;
    if (tjDecompressHeader3(decompressor.get(), data, static_cast<unsigned long>(size), &width,
                            &height, &subsampling, &colorspace) == 0) {
        grey = colorspace == TJCS_GRAY;
    } else {
        // TurboJPEG 2.1 refuses sampling factors it has no name for (3 x 1, say), which its
        // decompressor still handles: the frame header gives what the refusal hid.
        std::optional<FrameHeader> frame = readFrameHeader(data, size);
        if (!frame || (frame->components != 1 && frame->components != 3)) {
            return std::nullopt;
        }
        width = frame->width;
        height = frame->height;
        grey = frame->components == 1;
    }
    if (!acceptableSize(width, height)) {
        return std::nullopt;
    }
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.bytesPerPixel = grey ? 1 : 4;
    std::size_t pitch = static_cast<std::size_t>(width) * image.bytesPerPixel;
    image.pixels.resize(pitch * static_cast<std::size_t>(height));
    // LIMITSCANS stops progressive files built to take minutes; STOPONWARNING turns corrupt
    // or truncated data into a failure instead of a half-grey picture.
    int flags = TJFLAG_LIMITSCANS | TJFLAG_STOPONWARNING;
    if (tjDecompress2(decompressor.get(), data, static_cast<unsigned long>(size),
                      image.pixels.data(), width, static_cast<int>(pitch), height,
                      grey ? TJPF_GRAY : TJPF_BGRX, flags) != 0) {
        return std::nullopt;
    }
    return image;
}

std::optional<DecodedImage> decodeJpegFile(const char* path) {
    if (path == nullptr) {
        return std::nullopt;
    }
    std::optional<std::vector<BYTE>> bytes = readBoundedFile(path, MAX_JPEG_FILE_BYTES);
    if (!bytes) {
        return std::nullopt;
    }
    return decodeJpeg(bytes->data(), bytes->size());
}
