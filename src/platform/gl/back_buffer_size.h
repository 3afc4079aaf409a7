// SPDX-License-Identifier: Zlib
#pragma once

// How large a back buffer the GL device makes. Sizes that a window manager, a script, a page
// or a display span can ask for are bounded here, in one place; beyond them the device draws a
// smaller back buffer that Present stretches over the window. Backend-internal.

#include <cstdint>

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The memory a back buffer may take: its colour and depth-stencil buffers at every sample,
// and the single-sampled copy a multisampled picture is resolved into before it is stretched.
// 512 MiB holds a 5120 x 2880 picture at four samples.
inline constexpr std::uint64_t BACK_BUFFER_BYTE_LIMIT = 512ull << 20;

// Bytes per pixel of a back buffer with this many samples (0: single-sampled).
std::uint64_t backBufferBytesPerPixel(std::uint32_t samples, bool withDepthStencil);

// The longest side the current GL context can make a back buffer, resolve it and draw into
// it: the least of its renderbuffer, texture and viewport limits.
std::uint32_t backBufferSideLimit();

// asked shrunk by one factor for both sides, so the picture keeps its shape, until each side
// is at most sideLimit and the whole at most byteLimit at bytesPerPixel; never below 1 x 1.
PixelSize fitWithinLimits(PixelSize asked, std::uint32_t sideLimit, std::uint64_t bytesPerPixel,
                          std::uint64_t byteLimit);
