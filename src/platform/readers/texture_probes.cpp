// SPDX-License-Identifier: Zlib
#include "platform/readers/texture_probes.h"

#include "platform/readers/glsl_tokens.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>

namespace {

bool isPrecision(std::string_view word) {
    return word == "lowp" || word == "mediump" || word == "highp";
}

// A replacement of the text [begin, end); an insertion where begin == end.
struct Edit {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string replacement;
};

// A two-argument texture(S, coordinate) read of a probed sampler.
struct Read {
    std::size_t call = 0;   // the token "texture"
    std::size_t close = 0;  // the token ")" closing it
    std::size_t sampler = 0;
};

// Reads at one stage input, taken together at the start of main from one footprint.
struct ProbeGroup {
    std::string input;
    std::vector<std::size_t> samplers;  // indices into the probed samplers, each once
};

class StageScan {
  public:
    StageScan(std::string_view text, const std::vector<ProbedSampler>& samplers)
        : text_(text), tokens_(glslTokens(text)), samplers_(samplers) {
        findDeclarations();
        findReads();
        placeProbes();
    }

    std::string rewritten() const {
        if (reads_.empty()) {
            return std::string(text_);
        }
        std::vector<Edit> edits = edits_;
        edits.push_back({insertion_, insertion_, declarations() + " "});
        if (!groups_.empty()) {
            edits.push_back({mainBody_, mainBody_, groupCalls()});
        }
        std::stable_sort(edits.begin(), edits.end(),
                         [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
        std::string result;
        std::size_t copied = 0;
        for (const Edit& edit : edits) {
            result.append(text_.substr(copied, edit.begin - copied));
            result += edit.replacement;
            // The lines a call spread over are kept, so that the lines after it keep their
            // numbers.
            result.append(static_cast<std::size_t>(std::count(
                              text_.begin() + static_cast<std::ptrdiff_t>(edit.begin),
                              text_.begin() + static_cast<std::ptrdiff_t>(edit.end), '\n')),
                          '\n');
            copied = edit.end;
        }
        result.append(text_.substr(copied));
        return result;
    }

  private:
    std::string_view word(std::size_t index) const {
        return index < tokens_.size() ? tokens_[index] : std::string_view();
    }

    // Where a token begins in the text, and just after it.
    std::size_t offset(std::size_t index) const {
        return static_cast<std::size_t>(tokens_[index].data() - text_.data());
    }
    std::size_t end(std::size_t index) const { return offset(index) + tokens_[index].size(); }

    // At the outermost level of the text: where each declaration begins, the vec2 stage
    // inputs, the samplers declared here and main.
    void findDeclarations() {
        int depth = 0;
        std::size_t declaration = 0;
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            const std::string_view w = word(i);
            if (depth == 0 && (i == 0 || word(i - 1) == ";" || word(i - 1) == "}")) {
                declaration = offset(i);
            }
            declarationOf_.push_back(declaration);
            if (w == "{" || w == "(") {
                ++depth;
            } else if (w == "}" || w == ")") {
                --depth;
            }
            if (depth != 0) {
                continue;
            }
            if (w == "in") {
                collectInputs(i + 1);
            } else if (w == "sampler2D") {
                samplerDeclarations_.emplace(word(i + 1), offset(i));
            } else if (w == "void" && word(i + 1) == "main" && word(i + 2) == "(" &&
                       mainBody_ == 0) {
                std::size_t close = i + 3;
                if (word(close) == "void") {
                    ++close;
                }
                if (word(close) == ")" && word(close + 1) == "{") {
                    mainBody_ = end(close + 1);
                }
            }
        }
    }

    void collectInputs(std::size_t next) {
        while (isPrecision(word(next))) {
            ++next;
        }
        if (word(next) != "vec2") {
            return;
        }
        for (++next; next < tokens_.size(); next += 2) {
            inputs_.emplace(word(next), offset(next));
            if (word(next + 1) != ",") {
                return;
            }
        }
    }

    std::optional<std::size_t> samplerNamed(std::string_view name) const {
        for (std::size_t i = 0; i < samplers_.size(); ++i) {
            if (samplers_[i].name == name) {
                return i;
            }
        }
        return std::nullopt;
    }

    void findReads() {
        for (std::size_t i = 0; i + 3 < tokens_.size(); ++i) {
            if (word(i) != "texture" || (i > 0 && word(i - 1) == ".") || word(i + 1) != "(" ||
                word(i + 3) != ",") {
                continue;
            }
            std::optional<std::size_t> sampler = samplerNamed(word(i + 2));
            std::optional<std::size_t> close = closingParenthesis(i + 4);
            if (sampler && close) {
                reads_.push_back({i, *close, *sampler});
            }
        }
    }

    // The ")" closing a call's arguments from the token after its last ",", if the call has no
    // further argument.
    std::optional<std::size_t> closingParenthesis(std::size_t from) const {
        int depth = 0;
        for (std::size_t i = from; i < tokens_.size(); ++i) {
            const std::string_view w = word(i);
            if (w == "(" || w == "[") {
                ++depth;
            } else if ((w == ")" || w == "]") && depth > 0) {
                --depth;
            } else if (w == ")") {
                return i;
            } else if (w == "," && depth == 0) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // The probing code goes in front of the first declaration with a probed read, so that
    // every read can call it; a sampler this text declares only after that is read as written.
    void placeProbes() {
        for (bool dropped = true; dropped && !reads_.empty();) {
            insertion_ = declarationOf_[reads_.front().call];
            dropped =
                std::erase_if(reads_, [&](const Read& read) {
                    auto declared = samplerDeclarations_.find(samplers_[read.sampler].name);
                    return declared != samplerDeclarations_.end() && declared->second >= insertion_;
                }) > 0;
        }
        for (const Read& read : reads_) {
            if (hoistable(read)) {
                edits_.push_back({offset(read.call), end(read.close),
                                  hoistedValue(read.sampler, std::string(word(read.call + 4)))});
            } else {
                edits_.push_back({offset(read.call), end(read.call + 3),
                                  "effectProbe" + std::to_string(read.sampler) + "("});
                probedByCall_.insert(read.sampler);
            }
        }
    }

    // A coordinate that is one stage input declared before the probes, read where main has
    // begun: its value is the same all through main. Main calls the probes first, so they
    // must stand in front of it.
    bool hoistable(const Read& read) const {
        if (mainBody_ == 0 || insertion_ >= mainBody_ || read.close != read.call + 5) {
            return false;
        }
        auto input = inputs_.find(word(read.call + 4));
        return input != inputs_.end() && input->second < insertion_;
    }

    std::string hoistedValue(std::size_t sampler, const std::string& input) {
        auto group = std::find_if(groups_.begin(), groups_.end(),
                                  [&](const ProbeGroup& each) { return each.input == input; });
        if (group == groups_.end()) {
            group = groups_.insert(groups_.end(), {input, {}});
        }
        if (std::find(group->samplers.begin(), group->samplers.end(), sampler) ==
            group->samplers.end()) {
            group->samplers.push_back(sampler);
        }
        return valueName(static_cast<std::size_t>(group - groups_.begin()), sampler);
    }

    static std::string valueName(std::size_t group, std::size_t sampler) {
        return "effectProbed" + std::to_string(group) + "s" + std::to_string(sampler);
    }

    // GLSL that measures the footprint of effectAt in the texture of sampler: effectAxis, the
    // longer of its two axes, and effectRatio, how many times longer than the other it is.
    std::string footprint(std::size_t sampler) const {
        std::string code = "vec2 effectSize = vec2(textureSize(";
        code += samplers_[sampler].name;
        code +=
            ", 0)); vec2 effectDx = dFdx(effectAt); vec2 effectDy = dFdy(effectAt); "
            "float effectX = length(effectDx * effectSize); "
            "float effectY = length(effectDy * effectSize); "
            "vec2 effectAxis = effectX >= effectY ? effectDx : effectDy; "
            "float effectRatio = ceil(max(effectX, effectY) / max(min(effectX, effectY), 1e-6)); ";
        return code;
    }

    // A block of GLSL that sums effectCount probes along the footprint's axis, at most
    // maxProbes, into effectSum0, 1, ... for the samplers, each sampler's probes from the level
    // of its own texture's extent of the axis over the count; then runs finish.
    std::string probeLoop(int maxProbes, const std::vector<std::size_t>& loop,
                          const std::string& finish) const {
        const std::string most = std::to_string(maxProbes);
        std::string code = "{ int effectCount = clamp(int(min(effectRatio, ";
        code += most;
        code += ".0)), 1, ";
        code += most;
        code += "); ";
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const std::string index = std::to_string(i);
            code += "float effectLevel";
            code += index;
            code += " = log2(max(length(effectAxis * vec2(textureSize(";
            code += samplers_[loop[i]].name;
            code += ", 0))), 1e-6) / float(effectCount)); vec4 effectSum";
            code += index;
            code += " = vec4(0.0); ";
        }
        code +=
            "for (int effectI = 0; effectI < effectCount; ++effectI) { vec2 effectProbeAt = "
            "effectAt + effectAxis * ((float(effectI) + 0.5) / float(effectCount) - 0.5); ";
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const std::string index = std::to_string(i);
            code += "effectSum";
            code += index;
            code += " += textureLod(";
            code += samplers_[loop[i]].name;
            code += ", effectProbeAt, effectLevel";
            code += index;
            code += "); ";
        }
        code += "} ";
        code += finish;
        return code + "} ";
    }

    // Each group's values and the function that probes them: one footprint, and one loop for
    // each maximum its samplers have. Then a probing function for each sampler read elsewhere.
    std::string declarations() const {
        std::string code;
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            const ProbeGroup& group = groups_[g];
            for (std::size_t sampler : group.samplers) {
                code += "vec4 " + valueName(g, sampler) + "; ";
            }
            code += "void effectProbeGroup" + std::to_string(g) + "() { vec2 effectAt = ";
            code += group.input;
            code += "; ";
            code += footprint(group.samplers.front());
            std::set<int> maxima;
            for (std::size_t sampler : group.samplers) {
                maxima.insert(samplers_[sampler].maxProbes);
            }
            for (auto most = maxima.rbegin(); most != maxima.rend(); ++most) {
                std::vector<std::size_t> loop;
                std::string finish;
                for (std::size_t sampler : group.samplers) {
                    if (samplers_[sampler].maxProbes == *most) {
                        finish += valueName(g, sampler) + " = effectSum" +
                                  std::to_string(loop.size()) + " / float(effectCount); ";
                        loop.push_back(sampler);
                    }
                }
                code += probeLoop(*most, loop, finish);
            }
            code += "}";
        }
        for (std::size_t sampler : probedByCall_) {
            code += " vec4 effectProbe" + std::to_string(sampler) + "(vec2 effectAt) { ";
            code += footprint(sampler);
            code += probeLoop(samplers_[sampler].maxProbes, {sampler},
                              "return effectSum0 / float(effectCount); ");
            code += "}";
        }
        return code;
    }

    std::string groupCalls() const {
        std::string calls;
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            calls += " effectProbeGroup" + std::to_string(g) + "();";
        }
        return calls;
    }

    std::string_view text_;
    std::vector<std::string_view> tokens_;
    const std::vector<ProbedSampler>& samplers_;
    // By token: the offset where the outermost declaration holding it begins.
    std::vector<std::size_t> declarationOf_;
    // Names with the offset of their declaration.
    std::map<std::string, std::size_t, std::less<>> inputs_;
    std::map<std::string, std::size_t, std::less<>> samplerDeclarations_;
    std::size_t mainBody_ = 0;  // just after main's "{"; 0 without a main
    std::vector<Read> reads_;
    std::size_t insertion_ = 0;
    std::vector<Edit> edits_;
    std::vector<ProbeGroup> groups_;
    std::set<std::size_t> probedByCall_;
};

}  // namespace

std::vector<ProbedSampler> probedSamplers(const EffectDescription& effect, int deviceLimit) {
    std::vector<ProbedSampler> probed;
    for (const EffectSampler& sampler : effect.samplers) {
        const bool anisotropic = sampler.minFilter == TextureFilter::Anisotropic ||
                                 sampler.magFilter == TextureFilter::Anisotropic;
        const int maxProbes = std::min(sampler.maxAnisotropy, deviceLimit);
        if (anisotropic && maxProbes >= 2) {
            probed.push_back({sampler.name, maxProbes});
        }
    }
    return probed;
}

std::string withTextureProbes(std::string_view stage, const std::vector<ProbedSampler>& samplers) {
    if (samplers.empty()) {
        return std::string(stage);
    }
    return StageScan(stage, samplers).rewritten();
}

EffectSection withTextureProbes(const EffectSection& stage,
                                const std::vector<ProbedSampler>& samplers) {
    EffectSection probed = stage;
    probed.text = withTextureProbes(stage.text, samplers);
    return probed;
}
