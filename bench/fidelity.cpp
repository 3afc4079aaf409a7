// SPDX-License-Identifier: Zlib
// How close a frame of the program is to the truth: the same frame drawn at an integer multiple
// of its width and height and box-filtered down to its size. Prints the PSNR and SSIM of the
// floor's pixels (neither the sky, black in both, nor the overlay's block of text). Not a test;
// bench/fidelity draws the pictures and bench/README.md says how to run it.
//   vantorel_fidelity PICTURE.png TRUTH.png

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "picture.h"
#include "picture_measures.h"

namespace {

// Luma, 0 to 255, of the rows of a picture.
using Plane = std::vector<double>;

Plane lumaOf(const Picture& picture) {
    Plane luma(static_cast<std::size_t>(picture.width()) * picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const Rgb p = picture.at(x, y);
            luma[static_cast<std::size_t>(y) * picture.width() + x] =
                0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
        }
    }
    return luma;
}

// The mean of each factor x factor block of the large picture, rounded.
Picture boxFiltered(const Picture& large, int factor) {
    Picture small(large.width() / factor, large.height() / factor);
    const double count = factor * factor;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            double r = 0, g = 0, b = 0;
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    const Rgb p = large.at(x * factor + dx, y * factor + dy);
                    r += p.r;
                    g += p.g;
                    b += p.b;
                }
            }
            auto level = [count](double sum) {
                return static_cast<std::uint8_t>(std::lround(sum / count));
            };
            small.set(x, y, {level(r), level(g), level(b)});
        }
    }
    return small;
}

// The floor's pixels: not sky in either picture, and away from the picture's text.
std::vector<bool> floorMask(const Picture& picture, const Picture& truth) {
    std::vector<bool> mask(static_cast<std::size_t>(picture.width()) * picture.height());
    Rect text = yellowBounds(picture).value_or(Rect{});
    // The text's dark antialiased edges reach a little past its yellow pixels.
    constexpr int MARGIN = 4;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const bool inText = text.width > 0 && x >= text.x - MARGIN &&
                                x < text.x + text.width + MARGIN && y >= text.y - MARGIN &&
                                y < text.y + text.height + MARGIN;
            mask[static_cast<std::size_t>(y) * picture.width() + x] =
                !inText && (!isSky(picture.at(x, y)) || !isSky(truth.at(x, y)));
        }
    }
    return mask;
}

double psnr(const Picture& picture, const Picture& truth, const std::vector<bool>& mask) {
    double squares = 0;
    std::size_t samples = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (!mask[static_cast<std::size_t>(y) * picture.width() + x]) {
                continue;
            }
            const Rgb a = picture.at(x, y);
            const Rgb b = truth.at(x, y);
            for (const double d : {a.r - b.r, a.g - b.g, a.b - b.b}) {
                squares += d * d;
            }
            samples += 3;
        }
    }
    if (squares == 0) {
        return INFINITY;
    }
    return 10 * std::log10(255.0 * 255.0 / (squares / static_cast<double>(samples)));
}

// The mean SSIM of the luma over every 8 x 8 window wholly on the floor.
double ssim(const Picture& picture, const Picture& truth, const std::vector<bool>& mask) {
    constexpr int WINDOW = 8;
    constexpr double C1 = (0.01 * 255) * (0.01 * 255);
    constexpr double C2 = (0.03 * 255) * (0.03 * 255);
    const Plane a = lumaOf(picture);
    const Plane b = lumaOf(truth);
    const int width = picture.width();
    double total = 0;
    int windows = 0;
    for (int top = 0; top + WINDOW <= picture.height(); ++top) {
        for (int left = 0; left + WINDOW <= width; ++left) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            bool onFloor = true;
            for (int y = top; y < top + WINDOW && onFloor; ++y) {
                for (int x = left; x < left + WINDOW; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * width + x;
                    onFloor = onFloor && mask[i];
                    sa += a[i];
                    sb += b[i];
                    saa += a[i] * a[i];
                    sbb += b[i] * b[i];
                    sab += a[i] * b[i];
                }
            }
            if (!onFloor) {
                continue;
            }
            constexpr double N = WINDOW * WINDOW;
            const double ma = sa / N, mb = sb / N;
            const double va = saa / N - ma * ma, vb = sbb / N - mb * mb, cov = sab / N - ma * mb;
            total +=
                (2 * ma * mb + C1) * (2 * cov + C2) / ((ma * ma + mb * mb + C1) * (va + vb + C2));
            ++windows;
        }
    }
    return windows > 0 ? total / windows : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vantorel_fidelity PICTURE.png TRUTH.png\n");
        return 2;
    }
    const std::optional<Picture> picture = Picture::readPng(argv[1]);
    const std::optional<Picture> large = Picture::readPng(argv[2]);
    if (!picture || !large) {
        std::fprintf(stderr, "vantorel_fidelity: cannot read %s as a PNG picture\n",
                     picture ? argv[2] : argv[1]);
        return 1;
    }
    const int factor = large->width() / std::max(picture->width(), 1);
    if (factor < 1 || large->width() != picture->width() * factor ||
        large->height() != picture->height() * factor) {
        std::fprintf(stderr,
                     "vantorel_fidelity: the truth, %d x %d, is not a whole multiple of the "
                     "picture, %d x %d\n",
                     large->width(), large->height(), picture->width(), picture->height());
        return 1;
    }
    const Picture truth = boxFiltered(*large, factor);
    const std::vector<bool> mask = floorMask(*picture, truth);
    const auto floorPixels = std::count(mask.begin(), mask.end(), true);
    std::printf("psnr_db=%.2f ssim=%.4f floor_share=%.3f\n", psnr(*picture, truth, mask),
                ssim(*picture, truth, mask),
                static_cast<double>(floorPixels) / static_cast<double>(mask.size()));
    return 0;
}
