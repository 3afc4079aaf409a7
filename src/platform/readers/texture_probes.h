// SPDX-License-Identifier: Zlib
#pragma once

// Anisotropic filtering as graphics hardware does it, written into an effect's fragment GLSL:
// a read of an anisotropic sampler becomes N trilinear probes along the major axis of the
// pixel's footprint in the texture, N = min(ceil(major / minor), the sampler's maximum), each
// at the mip level of major / N, averaged. Software rasterisers filter anisotropically by
// visiting every texel of the footprint, which costs far more and blurs more; the probes are
// both cheaper there and closer to the picture of a supersampled frame. docs/effect-format.md
// says which reads are probed.

#include <string>
#include <string_view>
#include <vector>

#include "platform/readers/effect_format.h"

// A sampler whose reads are probed, with the most probes one read takes (2 or more).
struct ProbedSampler {
    std::string name;
    int maxProbes = 2;
};

// The effect's samplers with an anisotropic filter, their maximum anisotropy capped by the
// device's limit (0 or 1: the device has no anisotropic filtering). A cap of 1 probe is plain
// trilinear filtering, which the sampler's own filter already gives: those are left out.
std::vector<ProbedSampler> probedSamplers(const EffectDescription& effect, int deviceLimit);

// The fragment stage's text with its two-argument texture(S, coordinate) reads of the probed
// samplers replaced by probes. Reads of one stage input (a varying) as the coordinate, e.g.
// texture(colorMap, texCoord), are all taken at the start of main: samplers read at the same
// input share one footprint, and those with the same maximum one loop of probes. A read at another
// coordinate expression calls a probing function of its sampler with its own footprint. No
// line is added or removed, so the compiler's line numbers stay the file's. A text without a
// main, or without probed reads, comes back as it is.
std::string withTextureProbes(std::string_view stage, const std::vector<ProbedSampler>& samplers);

// The fragment stage as its compiler gets it: its text with the probes.
EffectSection withTextureProbes(const EffectSection& stage,
                                const std::vector<ProbedSampler>& samplers);
