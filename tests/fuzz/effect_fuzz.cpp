// SPDX-License-Identifier: Zlib
// An effect file through the parser, the stage sources a compiler would get (the fragment
// stages with their anisotropic samplers' probes), the uniforms its GLSL declares, and the
// same bytes read as a compiler's log.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/readers/effect_format.h"
#include "platform/readers/texture_probes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<EffectDescription> effect = parseEffect(text, "fuzz.fx", &error);
    if (!effect) {
        // One line, naming the file and the line.
        if (!error.starts_with("fuzz.fx(") || !error.ends_with("\n") ||
            error.find('\n') != error.size() - 1) {
            __builtin_trap();
        }
    } else {
        for (const EffectSection& stage : effect->vertexStages) {
            (void)stageSource(*effect, stage);
        }
        const std::vector<ProbedSampler> probed = probedSamplers(*effect, 16);
        for (const EffectSection& stage : effect->fragmentStages) {
            const EffectSection withProbes = withTextureProbes(stage, probed);
            // The compiler's line numbers stay the file's.
            if (std::count(withProbes.text.begin(), withProbes.text.end(), '\n') !=
                std::count(stage.text.begin(), stage.text.end(), '\n')) {
                __builtin_trap();
            }
            (void)stageSource(*effect, withProbes);
        }
        (void)declaredUniforms(*effect);
    }
    (void)mapCompilerLog(text, "fuzz.fx", 1);
    return 0;
}
