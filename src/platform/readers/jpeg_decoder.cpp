// SPDX-License-Identifier: Zlib
#include "platform/readers/jpeg_decoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <new>

#include "platform/readers/asset_file.h"

namespace {

struct DecompressorDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Decompressor = std::unique_ptr<void, DecompressorDeleter>;

struct Component {
    int horizontalSampling = 1;
    int verticalSampling = 1;
};

struct FrameHeader {
    BYTE marker = 0;
    int width = 0;
    int height = 0;
    std::vector<Component> components;
};

constexpr BYTE START_OF_IMAGE = 0xD8;
constexpr BYTE END_OF_IMAGE = 0xD9;
constexpr BYTE START_OF_SCAN = 0xDA;

bool isFrameMarker(BYTE marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: restarts and the temporary marker.
bool isStandAlone(BYTE marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

std::optional<FrameHeader> frameAt(const BYTE* segment, std::size_t length, BYTE marker) {
    // Precision, height, width, component count, then three bytes per component.
    if (length < 8) {
        return std::nullopt;
    }
    FrameHeader frame;
    frame.marker = marker;
    frame.height = segment[1] << 8 | segment[2];
    frame.width = segment[3] << 8 | segment[4];
    std::size_t count = segment[5];
    if (count == 0 || length < 6 + 3 * count) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < count; ++i) {
        BYTE factors = segment[6 + 3 * i + 1];
        frame.components.push_back({factors >> 4, factors & 0x0F});
    }
    return frame;
}

// The frame header, read from the markers before the first scan; nothing when the markers
// break off, or the first scan or the end comes first.
std::optional<FrameHeader> readFrameHeader(const BYTE* data, std::size_t size) {
    std::size_t at = 2;
    while (at + 2 <= size) {
        BYTE marker = data[at + 1];
        if (data[at] != 0xFF || marker == END_OF_IMAGE || marker == START_OF_SCAN) {
            return std::nullopt;
        }
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (isStandAlone(marker)) {
            at += 2;
            continue;
        }
        if (at + 4 > size) {
            return std::nullopt;
        }
        std::size_t length = std::size_t{data[at + 2]} << 8 | data[at + 3];
        if (length < 2 || at + 2 + length > size) {
            return std::nullopt;
        }
        if (isFrameMarker(marker)) {
            return frameAt(data + at + 4, length - 2, marker);
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::size_t divideUp(std::size_t value, std::size_t divisor) {
    return (value + divisor - 1) / divisor;
}

// The fewest 8 x 8 blocks any one component of the frame has: the least a scan can code.
std::size_t fewestComponentBlocks(const FrameHeader& frame) {
    int widest = 1, tallest = 1;
    for (const Component& component : frame.components) {
        widest = std::max(widest, component.horizontalSampling);
        tallest = std::max(tallest, component.verticalSampling);
    }
    std::size_t fewest = SIZE_MAX;
    for (const Component& component : frame.components) {
        std::size_t width = divideUp(
            static_cast<std::size_t>(frame.width) * std::max(component.horizontalSampling, 1),
            widest);
        std::size_t height = divideUp(
            static_cast<std::size_t>(frame.height) * std::max(component.verticalSampling, 1),
            tallest);
        fewest = std::min(fewest, divideUp(width, 8) * divideUp(height, 8));
    }
    return fewest;
}

// The least coded data a file of this frame can decode from. With Huffman coding every block
// a scan codes takes at least one code of at least one bit, two (a DC code and an end of
// block) in sequential files, and the decoder fails when a scan runs out of data; a file
// needs at least one scan. Arithmetic coding can code a flat image in next to nothing.
std::size_t leastCodedBytes(const FrameHeader& frame) {
    bool arithmetic = frame.marker >= 0xC8;
    if (arithmetic) {
        return 0;
    }
    bool progressive = frame.marker == 0xC2;
    std::size_t bitsPerBlock = progressive ? 1 : 2;
    return divideUp(fewestComponentBlocks(frame) * bitsPerBlock, 8);
}

// Lossless and hierarchical coding (SOF3, SOF5 to SOF7 and their arithmetic forms), which
// TurboJPEG does not decode.
bool isDecodable(BYTE marker) {
    BYTE process = marker & 0x07;
    return process == 0 || process == 1 || process == 2;
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

const char* colourSpaceName(int colorspace) {
    return colorspace == TJCS_CMYK ? "CMYK" : colorspace == TJCS_YCCK ? "YCCK" : "unknown";
}

// Whether the image decodes to grey, from TurboJPEG's header or, where TurboJPEG refuses
// sampling factors it has no name for (3 x 1, say) but its decompressor still handles, from
// the frame's component count.
std::optional<bool> decodesToGrey(tjhandle decompressor, const BYTE* data, std::size_t size,
                                  const FrameHeader& frame, std::string* reason) {
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(decompressor, data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colorspace) == 0) {
        if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
            *reason = std::string("unsupported colour space ") + colourSpaceName(colorspace) +
                      ": only greyscale and colour (YCbCr or RGB) images are read";
            return std::nullopt;
        }
        return colorspace == TJCS_GRAY;
    }
    std::size_t components = frame.components.size();
    if (components != 1 && components != 3) {
        *reason = "unsupported colour space of " + std::to_string(components) +
                  " components: only greyscale and colour (YCbCr or RGB) images are read";
        return std::nullopt;
    }
    return components == 1;
}

std::optional<FrameHeader> checkedFrame(const BYTE* data, std::size_t size,
                                        const JpegLimits& limits, std::string* reason) {
    if (size == 0) {
        *reason = "the file is empty";
        return std::nullopt;
    }
    if (size > limits.maxFileBytes) {
        *reason = "the file is larger than " + byteCount(limits.maxFileBytes) +
                  ", the most a JPEG texture may be";
        return std::nullopt;
    }
    if (size < 2 || data[0] != 0xFF || data[1] != START_OF_IMAGE) {
        *reason = "not a JPEG file";
        return std::nullopt;
    }
    std::optional<FrameHeader> frame = readFrameHeader(data, size);
    if (!frame) {
        *reason =
            "corrupt JPEG data: the markers before the image data break off or hold no "
            "frame header";
        return std::nullopt;
    }
    if (!isDecodable(frame->marker)) {
        *reason = "unsupported JPEG coding: lossless or hierarchical";
        return std::nullopt;
    }
    if (frame->width < 1 || frame->height < 1) {
        *reason = "corrupt JPEG header: the image is " + sizeText(frame->width, frame->height);
        return std::nullopt;
    }
    if (frame->width > limits.maxSide || frame->height > limits.maxSide) {
        *reason = "the image is " + sizeText(frame->width, frame->height) + ", over the limit of " +
                  std::to_string(limits.maxSide) + " pixels a side";
        return std::nullopt;
    }
    std::size_t least = leastCodedBytes(*frame);
    if (size < least) {
        *reason = "corrupt JPEG data: the header claims " + sizeText(frame->width, frame->height) +
                  ", which needs at least " + std::to_string(least) + " bytes, but the file has " +
                  std::to_string(size);
        return std::nullopt;
    }
    return frame;
}

}  // namespace

std::optional<DecodedImage> decodeJpeg(const BYTE* data, std::size_t size, std::string* reason,
                                       const JpegLimits& limits) {
    if (data == nullptr) {
        size = 0;
    }
    std::optional<FrameHeader> frame = checkedFrame(data, size, limits, reason);
    if (!frame) {
        return std::nullopt;
    }
    Decompressor decompressor(tjInitDecompress());
    if (!decompressor) {
        *reason = "the JPEG decoder cannot start";
        return std::nullopt;
    }
    std::optional<bool> grey = decodesToGrey(decompressor.get(), data, size, *frame, reason);
    if (!grey) {
        return std::nullopt;
    }
    DecodedImage image;
    image.width = frame->width;
    image.height = frame->height;
    image.bytesPerPixel = *grey ? 1 : 4;
    std::size_t pitch = static_cast<std::size_t>(image.width) * image.bytesPerPixel;
    try {
        image.pixels.resize(pitch * static_cast<std::size_t>(image.height));
    } catch (const std::bad_alloc&) {
        *reason = "not enough memory for an image of " + sizeText(image.width, image.height);
        return std::nullopt;
    }
    // LIMITSCANS stops progressive files built to take minutes; STOPONWARNING turns corrupt
    // or truncated data into a failure instead of a half-grey picture.
    int flags = TJFLAG_LIMITSCANS | TJFLAG_STOPONWARNING;
    if (tjDecompress2(decompressor.get(), data, static_cast<unsigned long>(size),
                      image.pixels.data(), image.width, static_cast<int>(pitch), image.height,
                      *grey ? TJPF_GRAY : TJPF_BGRX, flags) != 0) {
        *reason = std::string("corrupt JPEG data: ") + tjGetErrorStr2(decompressor.get());
        return std::nullopt;
    }
    return image;
}
