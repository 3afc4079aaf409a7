// SPDX-License-Identifier: Zlib
#pragma once

// The effect file: GLSL stages with the techniques, passes and samplers that use them. The
// format is described for its authors in docs/effect-format.md; this is its parser, which
// needs no device. Errors read "file(line): error: problem", as a compiler writes them.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

enum class CullMode { None, Clockwise, CounterClockwise };
enum class BlendMode { Off, Alpha };
enum class TextureFilter { None, Point, Linear, Anisotropic };
enum class TextureAddress { Wrap, Mirror, Clamp };

// GLSL text of one section, with the file line its first text line has.
struct EffectSection {
    std::string name;
    int line = 0;  // of the directive
    int firstTextLine = 0;
    std::string text;
};

struct EffectInput {
    int location = 0;  // the usage's attribute location
    std::string name;
};

struct EffectSampler {
    std::string name;
    TextureFilter minFilter = TextureFilter::Linear;
    TextureFilter magFilter = TextureFilter::Linear;
    TextureFilter mipFilter = TextureFilter::Linear;
    int maxAnisotropy = 1;
    TextureAddress addressU = TextureAddress::Wrap;
    TextureAddress addressV = TextureAddress::Wrap;
};

// The render states a pass sets; an empty one is left as the device has it.
struct EffectPass {
    std::string name;
    int line = 0;
    std::string vertexStage;
    std::string fragmentStage;
    std::optional<CullMode> cull;
    std::optional<bool> depthTest;
    std::optional<bool> depthWrite;
    std::optional<BlendMode> blend;
};

struct EffectTechnique {
    std::string name;
    std::vector<EffectPass> passes;
};

struct EffectDescription {
    std::vector<EffectInput> inputs;
    std::vector<EffectSampler> samplers;
    std::vector<EffectTechnique> techniques;
    std::vector<EffectSection> commonSections;
    std::vector<EffectSection> vertexStages;
    std::vector<EffectSection> fragmentStages;
};

// Effect sources are text of a few KiB; anything larger than this is not one.
inline constexpr std::size_t MAX_EFFECT_SOURCE_BYTES = 1u << 20;

// The description, or nothing with *error holding the first problem found: a text larger
// than MAX_EFFECT_SOURCE_BYTES, a binary file, or a directive the format does not allow.
std::optional<EffectDescription> parseEffect(std::string_view text, std::string_view fileName,
                                             std::string* error);

// One line of an error text: "file(line): error: problem" and its line feed.
std::string errorLine(std::string_view fileName, int line, std::string_view problem);

// What the compiler gets for a stage: the GLSL version, the common sections and the stage,
// each behind a #line so that the compiler's line numbers are the file's.
std::string stageSource(const EffectDescription& effect, const EffectSection& stage);

enum class ShaderStage { Vertex, Fragment };

// The first lines of every shader, desktop GLSL 3.30 and GLSL ES 3.00 with ES's high default
// precisions.
inline constexpr const char* GLSL_PREAMBLE = "#version 330 core\n";
inline constexpr const char* GLSL_ES_PREAMBLE =
    "#version 300 es\nprecision highp float;\nprecision highp int;\n";

// The same stage for GLSL ES 3.00 (WebGL 2): ES's version line and high default precisions,
// and in a vertex stage the clip depth moved from the device's 0 to 1 onto ES's -1 to 1, since
// ES cannot change its clip convention.
std::string esStageSource(const EffectDescription& effect, const EffectSection& stage,
                          ShaderStage kind);

// A GLSL compiler log with each "0:line(column):" location written as "file(line,column):",
// and every other line prefixed by "file(fallbackLine): ".
std::string mapCompilerLog(std::string_view log, std::string_view fileName, int fallbackLine);

// The uniforms the effect's GLSL sections declare (see glsl_uniforms.h), also those no stage
// reads, which the compiler drops.
std::set<std::string, std::less<>> declaredUniforms(const EffectDescription& effect);
