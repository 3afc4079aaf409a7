// SPDX-License-Identifier: Zlib
// An effect file through the parser, the stage sources a compiler would get, the uniforms its
// GLSL declares, and the same bytes read as a compiler's log.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/readers/effect_format.h"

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
        for (const EffectSection& stage : effect->fragmentStages) {
            (void)stageSource(*effect, stage);
        }
        (void)declaredUniforms(*effect);
    }
    (void)mapCompilerLog(text, "fuzz.fx", 1);
    return 0;
}
