// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/readers/texture_probes.h"

namespace {

// Rewrites shader texts so that reads of chosen samplers go through probes, and checks which reads
// change and which stay. A second test checks how those samplers and their probe counts are chosen
// from an effect's sampler settings and the device's limit. The list here stands in for that
// choice, so the rewriting is tested without parsing an effect.
const std::vector<ProbedSampler> PROBED = {{"a", 16}, {"b", 4}};

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t found = 0;
    // The search goes on one character after the last find, so it moves forward and ends at npos.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++found;
    }
    return found;
}

struct StageCase {
    const char* what;
    std::string text;
    std::size_t unprobedReads;  // "texture(a" left as written
    // Needed beside the count, which is 0 both when a read was rewritten and when the text never
    // held one in that spelling, as with the read split after its bracket.
    bool changed;
};

}  // namespace

// Only a two-argument read of a probed sampler is probed; comments, other samplers, other
// calls and a sampler this stage declares after main (which code in front of main cannot
// name) are left as written. Lines are neither added nor removed, so that the compiler's line
// numbers stay the file's, even for a read spread over lines.
TEST(TextureProbes, OnlyTwoArgumentReadsOfProbedSamplersAreRewrittenAndEveryLineKeepsItsNumber) {
    const std::string head = "uniform sampler2D a;\nuniform sampler2D d;\nin vec2 uv;\n";
    // In the last case b is read before a is declared. The read of b is rewritten, so the text
    // changes, while the read of a stays and is counted once.
    const StageCase cases[] = {
        {"a read at an input", head + "void main() { c = texture(a, uv); }\n", 0, true},
        {"a read at an expression", head + "void main() { c = texture(a, uv * 2.0); }\n", 0, true},
        {"a read over three lines", head + "void main() { c = texture(\na,\nuv); }\n", 0, true},
        {"a read in a function after main",
         head +
             "vec4 read();\nvoid main() { c = read(); }\nvec4 read() { return texture(a, uv); }\n",
         0, true},
        {"no main", head + "vec4 read() { return texture(a, uv); }\n", 0, true},
        {"a read in a comment", head + "// texture(a, uv)\nvoid main() { c = vec4(0.0); }\n", 1,
         false},
        {"a read with a bias", head + "void main() { c = texture(a, uv, 1.0); }\n", 1, false},
        {"another sampler", head + "void main() { c = texture(d, uv); }\n", 0, false},
        {"another call", head + "void main() { c = textureLod(a, uv, 0.0); }\n", 0, false},
        {"a sampler declared after the first probed read",
         "uniform sampler2D b;\nin vec2 uv;\nvec4 readB() { return texture(b, uv); }\n"
         "uniform sampler2D a;\nvoid main() { c = readB() + texture(a, uv); }\n",
         1, true},
    };
    for (const StageCase& stage : cases) {
        SCOPED_TRACE(stage.what);
        const std::string probed = withTextureProbes(stage.text, PROBED);
        // Compares the number of line breaks, so a rewritten read must keep those inside its
        // brackets.
        EXPECT_EQ(std::count(probed.begin(), probed.end(), '\n'),
                  std::count(stage.text.begin(), stage.text.end(), '\n'));
        EXPECT_EQ(count(probed, "texture(a"), stage.unprobedReads);
        EXPECT_EQ(probed != stage.text, stage.changed) << probed;
    }
}

TEST(TextureProbes, OnlyAnisotropicSamplersWithMoreThanOneProbeAreProbedUpToTheDevicesLimit) {
    std::string error;
    // Anisotropic filtering in either direction is enough: a has it for minfilter, b for
    // magfilter. c allows just one probe and d filters linearly despite its 16, so neither may
    // appear in the results.
    const std::optional<EffectDescription> effect = parseEffect(
        "@sampler a minfilter=anisotropic maxanisotropy=16\n"
        "@sampler b magfilter=anisotropic maxanisotropy=4\n"
        "@sampler c minfilter=anisotropic maxanisotropy=1\n"
        "@sampler d minfilter=linear maxanisotropy=16\n"
        "@technique T\n",
        "probes.fx", &error);
    // The effect is dereferenced below, so a parse failure must stop the test and show its error.
    ASSERT_TRUE(effect) << error;
    // Joins names and counts into one string, each entry followed by a space, so that one
    // comparison covers the choice, the counts and the order.
    auto described = [](const std::vector<ProbedSampler>& samplers) {
        std::string text;
        for (const ProbedSampler& sampler : samplers) {
            text += sampler.name + "=" + std::to_string(sampler.maxProbes) + " ";
        }
        return text;
    };
    EXPECT_EQ(described(probedSamplers(*effect, 16)), "a=16 b=4 ");
    // The smaller of the sampler's own maximum and the device's limit counts: a drops from 16 to
    // 8, b keeps its 4.
    EXPECT_EQ(described(probedSamplers(*effect, 8)), "a=8 b=4 ");
    // A limit of 1 would leave each sampler a single probe, so none is listed.
    EXPECT_EQ(described(probedSamplers(*effect, 1)), "");
    EXPECT_EQ(described(probedSamplers(*effect, 0)), "") << "no anisotropic filtering";
}
