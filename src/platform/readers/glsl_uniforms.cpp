// SPDX-License-Identifier: Zlib
#include "platform/readers/glsl_uniforms.h"

#include "platform/readers/glsl_tokens.h"

#include <charconv>
#include <map>
#include <utility>

namespace {

bool isQualifier(std::string_view token) {
    return token == "lowp" || token == "mediump" || token == "highp" || token == "const" ||
           token == "invariant" || token == "flat" || token == "smooth";
}

// One declared name with its type and, for an array, its element count (0: none, or not a
// literal count).
struct Declarator {
    std::string type;
    std::string name;
    bool array = false;
    unsigned count = 0;
};

class Reader {
  public:
    explicit Reader(std::vector<std::string_view> tokens) : tokens_(std::move(tokens)) {}

    // Walks the top level, where structures and uniforms are declared; function bodies and
    // everything else are skipped over.
    void read(std::set<std::string, std::less<>>& uniforms) {
        while (at_ < tokens_.size()) {
            if (next("struct")) {
                const std::string type = structure();
                declarators(type);  // a variable of a plain structure is no uniform
                next(";");
            } else if (next("uniform")) {
                uniform(uniforms);
            } else if (next("{")) {
                skipBlock();
            } else {
                ++at_;
            }
        }
    }

  private:
    bool next(std::string_view token) {
        if (at_ < tokens_.size() && tokens_[at_] == token) {
            ++at_;
            return true;
        }
        return false;
    }

    std::string_view take() { return at_ < tokens_.size() ? tokens_[at_++] : std::string_view(); }

    // Past the '}' that closes the '{' just taken.
    void skipBlock() {
        for (int depth = 1; at_ < tokens_.size() && depth > 0; ++at_) {
            depth += tokens_[at_] == "{" ? 1 : tokens_[at_] == "}" ? -1 : 0;
        }
    }

    // After "struct": the optional name and the members; returns the name (a made-up one for
    // an anonymous structure).
    std::string structure() {
        std::string type = at_ < tokens_.size() && tokens_[at_] != "{"
                               ? std::string(take())
                               : "struct " + std::to_string(at_);
        if (!next("{")) {
            return type;
        }
        std::vector<Declarator>& members = structures_[type];
        while (at_ < tokens_.size() && !next("}")) {
            while (at_ < tokens_.size() && isQualifier(tokens_[at_])) {
                ++at_;
            }
            std::string memberType(take());
            if (memberType == "struct") {
                memberType = structure();
            }
            for (Declarator& member : declarators(memberType)) {
                members.push_back(std::move(member));
            }
            next(";");
        }
        return type;
    }

    // "a, b[3], c" up to the ';', with the given type.
    std::vector<Declarator> declarators(const std::string& type) {
        std::vector<Declarator> found;
        while (at_ < tokens_.size() && tokens_[at_] != ";" && tokens_[at_] != "}") {
            Declarator declarator{type, std::string(take())};
            if (next("[")) {
                declarator.array = true;
                const std::string_view size = take();
                std::from_chars(size.data(), size.data() + size.size(), declarator.count);
                while (at_ < tokens_.size() && !next("]")) {
                    ++at_;
                }
            }
            // An initialiser or anything else up to the next name.
            while (at_ < tokens_.size() && tokens_[at_] != "," && tokens_[at_] != ";" &&
                   tokens_[at_] != "}") {
                ++at_;
            }
            next(",");
            found.push_back(std::move(declarator));
        }
        return found;
    }

    // After "uniform": its type and names; a uniform block ("uniform Name { ... }") is no
    // parameter and is passed over.
    void uniform(std::set<std::string, std::less<>>& uniforms) {
        while (at_ < tokens_.size() && isQualifier(tokens_[at_])) {
            ++at_;
        }
        std::string type(take());
        if (type == "struct") {
            type = structure();
        } else if (next("{")) {
            skipBlock();
            declarators(type);
            next(";");
            return;
        }
        for (const Declarator& declarator : declarators(type)) {
            addNames(declarator, declarator.name, uniforms, 0);
        }
        next(";");
    }

    // A structure holds each of its members under its own path; one that holds itself, which
    // GLSL refuses, is not followed for ever.
    void addNames(const Declarator& declarator, const std::string& path,
                  std::set<std::string, std::less<>>& uniforms, int depth) {
        constexpr int DEEPEST = 16;
        const auto structure = structures_.find(declarator.type);
        if (structure == structures_.end() || depth > DEEPEST) {
            uniforms.insert(path);
            return;
        }
        const auto addMembers = [&](const std::string& prefix) {
            for (const Declarator& member : structure->second) {
                addNames(member, prefix + "." + member.name, uniforms, depth + 1);
            }
        };
        if (!declarator.array) {
            addMembers(path);
        }
        for (unsigned element = 0; element < declarator.count; ++element) {
            addMembers(path + "[" + std::to_string(element) + "]");
        }
    }

    std::vector<std::string_view> tokens_;
    std::size_t at_ = 0;
    std::map<std::string, std::vector<Declarator>, std::less<>> structures_;
};

}  // namespace

std::set<std::string, std::less<>> declaredUniforms(const std::vector<std::string_view>& texts) {
    std::vector<std::string_view> all;
    for (std::string_view text : texts) {
        for (std::string_view token : glslTokens(text)) {
            all.push_back(token);
        }
    }
    std::set<std::string, std::less<>> uniforms;
    Reader(std::move(all)).read(uniforms);
    return uniforms;
}
