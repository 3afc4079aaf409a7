// SPDX-License-Identifier: Zlib
#include "platform/readers/glsl_uniforms.h"

#include <gmock/gmock.h>

#include <set>
#include <string>
#include <vector>

using testing::ElementsAreArray;

// Gives declaredUniforms sets of shader texts and compares the names it finds. The texts of a set
// count together, so a structure declared in one gives the members of a uniform declared in
// another. A uniform of structure type is listed by its innermost members, never by its own name.
TEST(DeclaredUniforms, AreReadFromTheDeclarationsAndNotFromOtherWordsOfTheText) {
    const struct {
        const char* what;
        std::vector<std::string_view> texts;
        // In alphabetical order, not that of declaration: tint is declared first in the first case
        // and comes fourth. An array of floats is one name without an index, while an array of
        // structures has names for each element.
        std::vector<std::string> uniforms;
    } cases[] = {
        {"plain, several in one line, qualified, an array",
         {"uniform vec4 tint;\nuniform float a, b = 1.0;\nuniform highp mat4 m;\n"
          "uniform float weights[4];\n"},
         {"a", "b", "m", "tint", "weights"}},
        {"a constant, a local, an input and a function of a uniform's name are none",
         {"const vec3 lightDir = vec3(1.0);\nin vec3 position;\nuniform vec4 tint;\n"
          "float shade() { float tint2 = 1.0; return tint2; }\n"
          "void main() { vec4 glow = tint; }\n"},
         {"tint"}},
        {"members of a structure declared in another text, nested and inline",
         {"struct Cone { float inner; float outer; };\n"
          "struct Light { vec3 pos, dir; Cone cone; };\n",
          "uniform Light light;\nuniform struct { vec4 ambient; } material;\n"},
         {"light.cone.inner", "light.cone.outer", "light.dir", "light.pos", "material.ambient"}},
        {"an array of structures by element",
         {"struct Lamp { vec3 pos; };\nuniform Lamp lamps[2];\n"},
         {"lamps[0].pos", "lamps[1].pos"}},
        {"comments, a plain structure's variable and a uniform block give nothing",
         {"// uniform vec4 a;\n/* uniform vec4 b;\n*/ struct S { float x; } s;\n"
          "uniform Block { vec4 c; } block;\nuniform vec4 d; // uniform vec4 e;\n"},
         {"d"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // ElementsAreArray compares order and count too, so a surplus, missing or repeated name
        // fails the case.
        EXPECT_THAT(declaredUniforms(entry.texts), ElementsAreArray(entry.uniforms));
    }
}
