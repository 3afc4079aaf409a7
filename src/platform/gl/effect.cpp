// SPDX-License-Identifier: Zlib
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/ref_counted.h"
#include "platform/d3dx.h"
#include "platform/gl/backend_files.h"
#include "platform/gl/device.h"
#include "platform/gl/gl_dialect.h"
#include "platform/gl/gl_helpers.h"
#include "platform/gl/texture.h"
#include "platform/readers/effect_format.h"
#include "platform/readers/texture_probes.h"

namespace {

// Turns an effect file's text into linked GL programs, sampler objects and settable parameters
// behind the D3DX effect interface. D3DXCreateEffectFromFileA reads and parses the file and
// constructs a GlEffect, whose build() compiles and links each distinct pair of stages and gathers
// the uniforms the programs use. Set calls only store bytes or textures in memory; BeginPass sends
// them to GL along with the pass's states and program, so values must be set before it. Begin
// saves the device's render states and End puts them back. After a lost context, OnResetDevice
// builds everything again from the kept description and carries the stored values over. Compile
// and link failures travel as EffectError, whose text reaches the caller in a GlBuffer.
class GlBuffer final : public RefCounted<ID3DXBuffer> {
  public:
    explicit GlBuffer(std::string text) : bytes_(std::move(text)) {}

    // The text with its terminating zero byte, which std::string keeps after its end.
    void* GetBufferPointer() override { return bytes_.data(); }
    // Counts the terminating zero too, so a text of 3 characters reports 4 bytes.
    DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size() + 1); }

  private:
    ~GlBuffer() = default;

    std::string bytes_;
};

// Bytes of one element of a uniform type that parameters can be set to; 0 for other types.
UINT elementBytes(GLenum type) {
    switch (type) {
        case GL_FLOAT:
        case GL_INT:
        case GL_BOOL:
            // An int or a bool takes 4 bytes because upload() sends both as GLint arrays.
            return 4;
        case GL_FLOAT_VEC2:
            return 8;
        case GL_FLOAT_VEC3:
            return 12;
        case GL_FLOAT_VEC4:
            return 16;
        case GL_FLOAT_MAT4:
            return 64;
        default:
            // Matrices other than mat4, integer vectors and samplers end here. collectParameters()
            // makes no parameter of such a type unless it is a sampler, which has a texture unit
            // in place of bytes.
            return 0;
    }
}

// The GLSL name of a uniform's type, for warnings.
std::string glslTypeName(GLenum type) {
    switch (type) {
        case GL_FLOAT:
            return "float";
        case GL_INT:
            return "int";
        case GL_BOOL:
            return "bool";
        case GL_FLOAT_VEC2:
            return "vec2";
        case GL_FLOAT_VEC3:
            return "vec3";
        case GL_FLOAT_VEC4:
            return "vec4";
        case GL_FLOAT_MAT2:
            return "mat2";
        case GL_FLOAT_MAT3:
            return "mat3";
        case GL_FLOAT_MAT4:
            return "mat4";
        case GL_INT_VEC2:
        case GL_INT_VEC3:
        case GL_INT_VEC4:
            // The three enum values follow one another, so the offset from GL_INT_VEC2 gives the
            // width: GL_INT_VEC3 is 1 past it, and 1 + 2 makes "ivec3".
            return "ivec" + std::to_string(type - GL_INT_VEC2 + 2);
        case GL_SAMPLER_2D:
            return "sampler2D";
        default:
            return "another type";
    }
}

// The types whose stored bytes begin with a float, which SetFloat may overwrite. Int and bool are
// left out because a float's bits would be read back as an integer.
bool isFloatType(GLenum type) {
    return type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 ||
           type == GL_FLOAT_VEC4 || type == GL_FLOAT_MAT4;
}

// Recognises more than the one sampler type an effect may use, so that collectParameters() can
// refuse the others with an error instead of taking them for values of an unknown type.
bool isSamplerType(GLenum type) {
    switch (type) {
        case GL_SAMPLER_2D:
        case GL_SAMPLER_3D:
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_2D_SHADOW:
        case GL_SAMPLER_2D_ARRAY:
        case GL_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_2D:
            return true;
        default:
            // Sampler types that not every GL dialect defines are left to the dialect's own check.
            return isOtherSamplerType(type);
    }
}

// GL folds the filter within a level and the filter between levels into one value, so the two
// states are combined here. Point within a level and linear between levels gives
// GL_NEAREST_MIPMAP_LINEAR. A min filter other than Point counts as linear.
GLint minFilter(TextureFilter min, TextureFilter mip) {
    bool nearest = min == TextureFilter::Point;
    switch (mip) {
        case TextureFilter::None:
            // Without a mip filter the value must be one of the two that read the base level only.
            return nearest ? GL_NEAREST : GL_LINEAR;
        case TextureFilter::Point:
            return nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
        default:
            return nearest ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
    }
}

// Any address mode other than mirror and clamp repeats the texture.
GLint addressMode(TextureAddress address) {
    switch (address) {
        case TextureAddress::Mirror:
            return GL_MIRRORED_REPEAT;
        case TextureAddress::Clamp:
            return GL_CLAMP_TO_EDGE;
        default:
            return GL_REPEAT;
    }
}

// Filtering and wrapping go into a sampler object, not into the texture, so one texture can be
// read with different states by different samplers. The caller owns the name returned.
GLuint makeSampler(const EffectSampler& states) {
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        minFilter(states.minFilter, states.mipFilter));
    // Magnification reads the base level only, so the mip filter plays no part and GL accepts just
    // these two values.
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        states.magFilter == TextureFilter::Point ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, addressMode(states.addressU));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, addressMode(states.addressV));
    // An anisotropic sampler is filtered trilinearly here: the fragment stages read it with
    // probes along the footprint (texture_probes.h), not with the driver's own filter.
    return sampler;
}

// Culling names the faces dropped, in the viewer's sense of turning, as the device's
// defaults do: clockwise faces are the front ones unless a pass culls them.
void applyPassStates(RenderStateCache& states, const EffectPass& pass) {
    // Each state is optional: one the pass does not name is left as it stands, which may be what
    // an earlier pass of the same Begin set, since EndPass restores nothing.
    if (pass.cull) {
        states.setCapability(GL_CULL_FACE, *pass.cull != CullMode::None);
        // The back faces are always the ones dropped, and the winding that counts as front is
        // chosen to suit. To cull clockwise faces, counter-clockwise becomes the front, so
        // clockwise faces are the back ones.
        states.setCulling(GL_BACK, *pass.cull == CullMode::Clockwise ? GL_CCW : GL_CW);
    }
    if (pass.depthTest) {
        states.setCapability(GL_DEPTH_TEST, *pass.depthTest);
    }
    if (pass.depthWrite) {
        states.setDepthWrite(*pass.depthWrite);
    }
    if (pass.blend) {
        states.setCapability(GL_BLEND, *pass.blend == BlendMode::Alpha);
        states.setBlendFunctions(ALPHA_BLENDING);
    }
}

// What build() and its helpers throw when a stage does not compile, a pass does not link or a
// uniform cannot be a parameter. The text is complete, ready to be shown to the caller.
struct EffectError {
    std::string text;
};

}  // namespace

// An effect whose parameters are shared by all its programs: one stored value per uniform name,
// with a location for each program. Every list of locations is as long as programs_, and a
// sampler's texture unit is its index in both samplerNames_ and samplers_. The effect holds a
// reference to the device and to each texture set on it.
class GlEffect final : public RefCounted<ID3DXEffect> {
  public:
    // Compiles and links every pass; throws EffectError with the compiler's text.
    GlEffect(GlDevice* device, const EffectDescription& description, std::string_view fileName)
        : device_(device),
          fileName_(fileName),
          description_(description),
          declaredUniforms_(declaredUniforms(description)),
          probedSamplers_(probedSamplers(description, maxTextureAnisotropy())),
          builtFor_(device->contextGeneration()) {
        // The reference keeps the device, and so its GL context, alive until the effect's GL
        // objects have been deleted.
        device_->AddRef();
        try {
            build(description, fileName);
        } catch (...) {
            // A program whose uniforms were being read may still be in use.
            device_->renderStates.useProgram(0);
            // A constructor that throws runs no destructor, so what ~GlEffect would give back is
            // given back here, the device last.
            freeGlObjects();
            device_->Release();
            throw;
        }
    }

    HRESULT SetMatrix(D3DXHANDLE name, const D3DXMATRIX* matrix) override {
        // For an array of matrices only the first element is written, with a warning, since its
        // stored size is not 64 bytes.
        Parameter* parameter = findSetting(
            name, [] { return std::string("a mat4"); }, 64);
        if (parameter == nullptr || matrix == nullptr || parameter->type != GL_FLOAT_MAT4) {
            return D3DERR_INVALIDCALL;
        }
        // Stored as given, row after row: GL reads that as the transpose, so shaders write
        // M * v for the row-vector product v * M.
        std::memcpy(parameter->value.data(), matrix->data(), sizeof *matrix);
        return D3D_OK;
    }

    HRESULT SetValue(D3DXHANDLE name, const void* data, UINT bytes) override {
        Parameter* parameter = findSetting(
            name, [bytes] { return std::to_string(bytes) + " bytes"; }, bytes);
        // Fewer bytes than the parameter holds are accepted and replace only its beginning: 12
        // bytes set on a vec4 change x, y and z and leave w as it was. More bytes than it holds
        // are refused, which keeps the copy inside the buffer.
        if (parameter == nullptr || parameter->unit >= 0 || data == nullptr ||
            bytes > parameter->value.size()) {
            return D3DERR_INVALIDCALL;
        }
        std::memcpy(parameter->value.data(), data, bytes);
        return D3D_OK;
    }

    HRESULT SetFloat(D3DXHANDLE name, float value) override {
        Parameter* parameter = findSetting(
            name, [] { return std::string("a float"); }, sizeof value);
        if (parameter == nullptr || !isFloatType(parameter->type)) {
            return D3DERR_INVALIDCALL;
        }
        // Only the first 4 bytes change, so on a vector or an array this sets the first component
        // and findSetting() has warned about the size.
        std::memcpy(parameter->value.data(), &value, sizeof value);
        return D3D_OK;
    }

    HRESULT SetTexture(D3DXHANDLE name, IDirect3DBaseTexture9* texture) override {
        Parameter* parameter = findSetting(
            name, [] { return std::string("a texture"); }, 0);
        GlTexture* gl = glTexture(texture);
        // A null texture is allowed and empties the slot; a texture that is not one of this
        // backend's is refused.
        if (parameter == nullptr || parameter->unit < 0 || (texture != nullptr && !gl)) {
            return D3DERR_INVALIDCALL;
        }
        // The new reference is taken before the old one is dropped: when the same texture is set
        // again, releasing first could destroy it.
        if (gl != nullptr) {
            gl->AddRef();
        }
        if (parameter->texture != nullptr) {
            parameter->texture->Release();
        }
        parameter->texture = gl;
        return D3D_OK;
    }

    D3DXHANDLE GetTechniqueByName(LPCSTR name) override {
        Technique* technique = findTechnique(name);
        if (technique == nullptr && name != nullptr) {
            // The prefix keeps this subject apart from a parameter of the same name, which would
            // otherwise use up the one warning.
            warnOnce("technique " + std::string(name),
                     "no technique '" + std::string(name) + "', which the program draws with");
        }
        // The handle is the technique's own name, which findTechnique() compares as text, so a
        // caller may also pass a plain name to SetTechnique. The pointer lasts as long as the
        // entry in techniques_, which rebuild() replaces.
        return technique ? technique->name.c_str() : nullptr;
    }

    HRESULT SetTechnique(D3DXHANDLE handle) override {
        Technique* technique = findTechnique(handle);
        // The technique cannot change between Begin and End, because BeginPass takes its index
        // against the pass count Begin reported.
        if (technique == nullptr || begun_) {
            return D3DERR_INVALIDCALL;
        }
        technique_ = technique;
        return D3D_OK;
    }

    HRESULT Begin(UINT* passes, DWORD) override {
        if (begun_ || technique_ == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // Taken before any pass changes a state, so that End can return to it. The flags argument
        // is not read: the states are saved whatever it asks.
        saved_ = device_->renderStates.current();
        begun_ = true;
        if (passes != nullptr) {
            *passes = static_cast<UINT>(technique_->passes.size());
        }
        return D3D_OK;
    }

    HRESULT BeginPass(UINT index) override {
        if (!begun_ || inPass_ || index >= technique_->passes.size()) {
            return D3DERR_INVALIDCALL;
        }
        const Pass& pass = technique_->passes[index];
        // The parameters go last because glUniform calls write to the program in use. A value set
        // after this call stays in memory until the next BeginPass.
        applyPassStates(device_->renderStates, pass.states);
        device_->renderStates.useProgram(programs_[pass.program]);
        uploadParameters(pass.program);
        inPass_ = true;
        return D3D_OK;
    }

    HRESULT EndPass() override {
        if (!inPass_) {
            return D3DERR_INVALIDCALL;
        }
        // The pass's states and program stay in force until the next BeginPass or End replaces
        // them.
        inPass_ = false;
        return D3D_OK;
    }

    HRESULT End() override {
        if (!begun_) {
            return D3DERR_INVALIDCALL;
        }
        // A pass still open is closed as well, so the next Begin starts clean.
        inPass_ = false;
        begun_ = false;
        device_->renderStates.apply(saved_);
        return D3D_OK;
    }

    // Programs and samplers live in the device's context, which a Reset keeps, unless a lost
    // context took them with it: then they are built again from the file's description, and
    // the parameters keep the values and textures set before.
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override {
        // After an ordinary Reset the generations match and nothing is done. A failed rebuild
        // leaves builtFor_ as it was, so the next call tries again.
        if (builtFor_ != device_->contextGeneration() && !rebuild()) {
            return E_FAIL;
        }
        return D3D_OK;
    }

  private:
    // One uniform as the effect stores it. A value keeps its raw bytes for all array elements, so
    // a vec4 array of 8 holds 128; a sampler keeps no bytes, only a unit and a texture.
    struct Parameter {
        GLenum type = 0;
        GLsizei count = 0;
        std::vector<BYTE> value;
        // By program; -1 where the program does not use it.
        std::vector<GLint> locations;
        // The texture unit of a sampler, -1 for a value.
        int unit = -1;
        // Holds a reference of its own, or null when no texture is set.
        GlTexture* texture = nullptr;
    };

    // The states belong to each pass, while program is an index into programs_ that passes with
    // the same two stages share.
    struct Pass {
        EffectPass states;
        std::size_t program = 0;
    };

    struct Technique {
        std::string name;
        std::vector<Pass> passes;
    };

    ~GlEffect() {
        // An effect released between Begin and End still puts the saved states and program back,
        // before its own programs are deleted.
        if (begun_) {
            device_->renderStates.apply(saved_);
        }
        freeGlObjects();
        device_->Release();
    }

    // Needs the device's context current and alive, so both callers release the device only
    // afterwards. The lists are not cleared, so it must run just once.
    void freeGlObjects() {
        for (auto& [name, parameter] : parameters_) {
            if (parameter.texture != nullptr) {
                parameter.texture->Release();
            }
        }
        for (GLuint program : programs_) {
            glDeleteProgram(program);
        }
        glDeleteSamplers(static_cast<GLsizei>(samplers_.size()), samplers_.data());
    }

    // The old GL names name nothing in the new context: they are forgotten, not deleted.
    bool rebuild() {
        // Moving the map takes the texture references along, so forgetBuild() can clear
        // parameters_ without losing them.
        std::map<std::string, Parameter, std::less<>> previous = std::move(parameters_);
        // Copied as text because forgetBuild() destroys the technique that technique_ points to.
        const std::string techniqueName = technique_ != nullptr ? technique_->name : "";
        forgetBuild();
        try {
            build(description_, fileName_);
        } catch (const EffectError& error) {
            std::fprintf(stderr, "Vantorel: %s\n", error.text.c_str());
            // The error may have come from collectParameters(), which leaves the program it was
            // reading in use. What this attempt made does exist in the new context, so it is
            // deleted before being forgotten.
            device_->renderStates.useProgram(0);
            glDeleteSamplers(static_cast<GLsizei>(samplers_.size()), samplers_.data());
            for (GLuint program : programs_) {
                glDeleteProgram(program);
            }
            forgetBuild();
            // The old values and textures return for a later attempt. The parameters of the failed
            // build can be dropped as they are, since no texture was set on them yet. With
            // technique_ null, Begin refuses until a rebuild succeeds.
            parameters_ = std::move(previous);
            return false;
        }
        for (auto& [name, parameter] : parameters_) {
            auto old = previous.find(name);
            // Bytes are carried over only when type and array size agree, so the buffer always
            // matches what upload() reads from it. Otherwise the parameter starts from zeros.
            if (old != previous.end() && old->second.type == parameter.type &&
                old->second.count == parameter.count) {
                parameter.value = std::move(old->second.value);
                // The new parameter's texture is null, so the swap leaves null behind and the loop
                // below releases only textures that found no new place.
                std::swap(parameter.texture, old->second.texture);
            }
        }
        for (auto& [name, parameter] : previous) {
            if (parameter.texture != nullptr) {
                parameter.texture->Release();
            }
        }
        // build() has selected the first technique; the one chosen before the loss replaces it
        // when its name is found.
        if (Technique* technique = findTechnique(techniqueName.c_str())) {
            technique_ = technique;
        }
        builtFor_ = device_->contextGeneration();
        return true;
    }

    // Empties whatever build() fills, deleting no GL object and releasing no texture: the caller
    // must have dealt with both. The warnings already given are kept, so a rebuild does not repeat
    // them.
    void forgetBuild() {
        parameters_.clear();
        programs_.clear();
        programStages_.clear();
        samplers_.clear();
        samplerNames_.clear();
        techniques_.clear();
        technique_ = nullptr;
        begun_ = false;
        inPass_ = false;
    }

    Parameter* find(D3DXHANDLE name) {
        if (name == nullptr) {
            return nullptr;
        }
        // The map compares string views directly, so a lookup builds no std::string.
        auto found = parameters_.find(std::string_view(name));
        return found == parameters_.end() ? nullptr : &found->second;
    }

    // The parameter a set call names, warning once per name when the file lacks it or declares
    // it with another type than what is set: what() describes the value, of size bytes (0 for
    // a texture), and is asked only for a warning, so that a set that fits allocates nothing.
    // Sets still go on as they would, so drawing is the same with or without this.
    template <typename Describe>
    Parameter* findSetting(D3DXHANDLE name, const Describe& what, std::size_t bytes) {
        Parameter* parameter = find(name);
        if (name == nullptr) {
            return parameter;
        }
        const auto quoted = [name] { return "'" + std::string(name) + "'"; };
        if (parameter == nullptr) {
            // The uniform is in use but has a type no set call can write, such as mat3, which
            // deserves a clearer warning than a missing name.
            auto other = otherTypes_.find(std::string_view(name));
            if (other != otherTypes_.end()) {
                warnOnce(name, quoted() + " is declared as " + glslTypeName(other->second) +
                                   ", but the program sets " + what());
            } else if (!declaredButUnused(name)) {
                warnOnce(name, "no parameter " + quoted() + ", which the program sets");
            }
            return nullptr;
        }
        bool texture = bytes == 0;
        // A texture needs a parameter with a unit, a value one without a unit and of exactly this
        // size. Setting 12 bytes on a vec4 warns about 16, yet the parameter is still returned and
        // the caller decides whether to go ahead.
        bool fits = texture ? parameter->unit >= 0
                            : parameter->unit < 0 && parameter->value.size() == bytes;
        if (!fits) {
            std::string declared = glslTypeName(parameter->type);
            if (!texture && parameter->unit < 0) {
                declared += " (" + std::to_string(parameter->value.size()) + " bytes)";
            }
            warnOnce(name,
                     quoted() + " is declared as " + declared + ", but the program sets " + what());
        }
        return parameter;
    }

    // A uniform the text declares that is no parameter: no stage reads it, so the compiler
    // dropped it.
    bool declaredButUnused(std::string_view name) const { return declaredUniforms_.contains(name); }

    // The subject alone decides whether to print: a second, different warning about the same name
    // stays silent.
    void warnOnce(const std::string& subject, const std::string& warning) {
        if (warned_.insert(subject).second) {
            std::fprintf(stderr, "Vantorel: %s: warning: %s\n", fileName_.c_str(), warning.c_str());
        }
    }

    Technique* findTechnique(D3DXHANDLE name) {
        if (name == nullptr) {
            return nullptr;
        }
        for (Technique& technique : techniques_) {
            if (technique.name == name) {
                return &technique;
            }
        }
        return nullptr;
    }

    // Sends every stored value the program uses, changed or not. The program must already be in
    // use.
    void uploadParameters(std::size_t program) {
        for (auto& [name, parameter] : parameters_) {
            GLint location = parameter.locations[program];
            if (location < 0) {
                continue;
            }
            if (parameter.unit >= 0) {
                auto unit = static_cast<GLuint>(parameter.unit);
                // The sampler uniform itself was set to its unit when the program was linked, so
                // only the texture and the sampler object are bound here. A parameter with no
                // texture binds 0, which keeps a texture of another effect from being read.
                glActiveTexture(GL_TEXTURE0 + unit);
                glBindTexture(GL_TEXTURE_2D, parameter.texture ? parameter.texture->name() : 0);
                glBindSampler(unit, samplers_[unit]);
                continue;
            }
            upload(parameter, location);
        }
        // The device expects unit 0 to be active between its calls.
        glActiveTexture(GL_TEXTURE0);
    }

    static void upload(const Parameter& parameter, GLint location) {
        const auto* floats = reinterpret_cast<const GLfloat*>(parameter.value.data());
        const auto* ints = reinterpret_cast<const GLint*>(parameter.value.data());
        switch (parameter.type) {
            case GL_FLOAT:
                glUniform1fv(location, parameter.count, floats);
                break;
            case GL_FLOAT_VEC2:
                glUniform2fv(location, parameter.count, floats);
                break;
            case GL_FLOAT_VEC3:
                glUniform3fv(location, parameter.count, floats);
                break;
            case GL_FLOAT_VEC4:
                glUniform4fv(location, parameter.count, floats);
                break;
            case GL_FLOAT_MAT4:
                // GL_FALSE makes GL take the floats column by column. A row-vector translation,
                // stored as floats 12 to 14 in the last row, thus becomes the fourth column.
                glUniformMatrix4fv(location, parameter.count, GL_FALSE, floats);
                break;
            // Only int and bool arrive here, since collectParameters() stores no other value type;
            // for a bool, GL takes any nonzero integer as true.
            default:
                glUniform1iv(location, parameter.count, ints);
                break;
        }
    }

    void build(const EffectDescription& description, std::string_view fileName);
    GLuint compileStage(GLenum kind, const EffectDescription& description,
                        const EffectSection& stage, std::string_view fileName);
    std::size_t linkedProgram(const EffectDescription& description, const EffectPass& pass,
                              std::string_view fileName);
    void collectParameters(std::size_t program, const EffectPass& pass, std::string_view fileName);
    void makeSamplers(const EffectDescription& description);

    GlDevice* device_;
    std::string fileName_;
    // Kept to build the programs again after a lost context took them.
    EffectDescription description_;
    std::set<std::string, std::less<>> declaredUniforms_;
    std::vector<ProbedSampler> probedSamplers_;
    // The device's context generation the programs were built for.
    unsigned builtFor_;
    // Active uniforms of types no parameter call can set, by name, for warnings.
    std::map<std::string, GLenum, std::less<>> otherTypes_;
    std::set<std::string, std::less<>> warned_;
    std::vector<GLuint> programs_;
    std::vector<std::pair<std::string, std::string>> programStages_;  // vertex, fragment
    std::vector<GLuint> samplers_;                                    // by texture unit
    std::vector<std::string> samplerNames_;                           // by texture unit
    std::map<std::string, Parameter, std::less<>> parameters_;
    std::vector<Technique> techniques_;
    // Points into techniques_, so that vector must not grow while this is set.
    Technique* technique_ = nullptr;
    bool begun_ = false;
    bool inPass_ = false;
    // The render states and program Begin found, which End puts back.
    RenderStates saved_;
};

GLuint GlEffect::compileStage(GLenum kind, const EffectDescription& description,
                              const EffectSection& stage, std::string_view fileName) {
    std::string log;
    // Only fragment stages get the texture probes, which stand in for anisotropic filtering.
    const std::string source =
        kind == GL_VERTEX_SHADER
            ? effectStageSource(description, stage, ShaderStage::Vertex)
            : effectStageSource(description, withTextureProbes(stage, probedSamplers_),
                                ShaderStage::Fragment);
    GLuint shader = compileShader(kind, source.c_str(), &log);
    if (shader != 0) {
        return shader;
    }
    // The stage's line in the effect file lets the compiler's messages refer to the file the
    // programmer edits. When the log yields nothing, the stage is at least named.
    std::string message = mapCompilerLog(log.c_str(), fileName, stage.line);
    if (message.empty()) {
        message = errorLine(fileName, stage.line, "'" + stage.name + "' does not compile");
    }
    throw EffectError{message};
}

// Returns the index in programs_ of the program for the pass's two stages, linking it on first
// use. Passes that differ only in their render states get the same index.
std::size_t GlEffect::linkedProgram(const EffectDescription& description, const EffectPass& pass,
                                    std::string_view fileName) {
    for (std::size_t i = 0; i < programStages_.size(); ++i) {
        if (programStages_[i].first == pass.vertexStage &&
            programStages_[i].second == pass.fragmentStage) {
            return i;
        }
    }
    auto stageNamed = [](const std::vector<EffectSection>& stages,
                         const std::string& name) -> const EffectSection& {
        // The result is used unchecked, so the description must contain every stage its passes
        // name.
        return *std::find_if(stages.begin(), stages.end(),
                             [&](const EffectSection& stage) { return stage.name == name; });
    };
    GLuint vertex = compileStage(GL_VERTEX_SHADER, description,
                                 stageNamed(description.vertexStages, pass.vertexStage), fileName);
    GLuint fragment = 0;
    try {
        fragment =
            compileStage(GL_FRAGMENT_SHADER, description,
                         stageNamed(description.fragmentStages, pass.fragmentStage), fileName);
    } catch (...) {
        // The vertex shader has no owner yet, so it would leak when the fragment stage fails to
        // compile.
        glDeleteShader(vertex);
        throw;
    }
    std::vector<AttributeBinding> attributes;
    for (const EffectInput& input : description.inputs) {
        // Fixed locations make a vertex input mean the same attribute in every program, so one
        // vertex layout serves all passes. The names are borrowed from the description, which
        // outlives the link.
        attributes.push_back({static_cast<GLuint>(input.location), input.name.c_str()});
    }
    std::string log;
    GLuint program = linkProgram(vertex, fragment, attributes, &log);
    // The linked program no longer needs the shader objects, and after a failed link they are of
    // no use either.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (program == 0) {
        throw EffectError{errorLine(fileName, pass.line,
                                    "pass '" + pass.name + "' does not link its stages '" +
                                        pass.vertexStage + "' and '" + pass.fragmentStage + "'") +
                          mapCompilerLog(log.c_str(), fileName, pass.line)};
    }
    // Recorded before the uniforms are read, so that if collectParameters() throws, the cleanup
    // finds the program and deletes it.
    programs_.push_back(program);
    programStages_.emplace_back(pass.vertexStage, pass.fragmentStage);
    // Parameters from earlier programs get a slot for this one, -1 until collectParameters() finds
    // them in it. uploadParameters() indexes the list without a check.
    for (auto& [name, parameter] : parameters_) {
        parameter.locations.push_back(-1);
    }
    collectParameters(programs_.size() - 1, pass, fileName);
    return programs_.size() - 1;
}

void GlEffect::collectParameters(std::size_t program, const EffectPass& pass,
                                 std::string_view fileName) {
    GLuint name = programs_[program];
    GLint count = 0, longest = 0;
    glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(name, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    // A program without active uniforms reports a longest name of 0; the buffer still gets one
    // byte.
    std::string buffer(static_cast<std::size_t>(std::max(longest, 1)), '\0');
    // glUniform1i below writes to the program in use, so this one must be it.
    device_->renderStates.useProgram(name);
    for (GLint index = 0; index < count; ++index) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(name, static_cast<GLuint>(index), longest, &length, &size, &type,
                           buffer.data());
        std::string uniform(buffer.data(), static_cast<std::size_t>(length));
        GLint location = glGetUniformLocation(name, uniform.c_str());
        // An array is named by its first element; the effect names it without the index.
        if (uniform.ends_with("[0]")) {
            // For example, "weights[0]" is stored as "weights", the name a set call uses.
            uniform.resize(uniform.size() - 3);
        }
        bool sampler = isSamplerType(type);
        if (location >= 0 && !sampler && elementBytes(type) == 0) {
            otherTypes_.emplace(uniform, type);
        }
        // A uniform without a location, such as a built-in one, cannot be set and is passed over.
        if (location < 0 || (!sampler && elementBytes(type) == 0)) {
            continue;
        }
        // Each sampler parameter has one unit and is bound as a 2D texture, so other kinds and
        // arrays are refused.
        if (sampler && (type != GL_SAMPLER_2D || size != 1)) {
            throw EffectError{errorLine(fileName, pass.line,
                                        "sampler '" + uniform + "' is not a single sampler2D")};
        }
        auto [entry, added] = parameters_.try_emplace(uniform);
        Parameter& parameter = entry->second;
        if (added) {
            parameter.type = type;
            parameter.count = size;
            parameter.value.assign(std::size_t{elementBytes(type)} * size, 0);
            parameter.locations.assign(programs_.size(), -1);
            if (sampler) {
                // Units are dealt out in the order samplers are first met across all programs: the
                // first gets 0, the next new one 1. A sampler met again in a later program keeps
                // its unit.
                parameter.unit = static_cast<int>(samplerNames_.size());
                samplerNames_.push_back(uniform);
            }
        } else if (parameter.type != type || parameter.count != size) {
            // One buffer and one count are uploaded to all programs, so a name must mean the same
            // type and size in each.
            throw EffectError{
                errorLine(fileName, pass.line,
                          "'" + uniform + "' has another type here than in an earlier pass")};
        }
        parameter.locations[program] = location;
        if (sampler) {
            glUniform1i(location, parameter.unit);
        }
    }
    device_->renderStates.useProgram(0);
}

// Runs through the names in unit order, which makes samplers_[unit] the right object for each
// sampler. One the file does not describe gets the default states of EffectSampler.
void GlEffect::makeSamplers(const EffectDescription& description) {
    for (const std::string& name : samplerNames_) {
        EffectSampler states;
        for (const EffectSampler& declared : description.samplers) {
            if (declared.name == name) {
                states = declared;
            }
        }
        samplers_.push_back(makeSampler(states));
    }
}

void GlEffect::build(const EffectDescription& description, std::string_view fileName) {
    for (const EffectTechnique& technique : description.techniques) {
        Technique built{technique.name, {}};
        for (const EffectPass& pass : technique.passes) {
            // The pass is copied with its states, so drawing does not go back to the description.
            built.passes.push_back({pass, linkedProgram(description, pass, fileName)});
        }
        techniques_.push_back(std::move(built));
    }
    // Waits until all passes are linked, since any of them may add a sampler name.
    makeSamplers(description);
    // Taken only once techniques_ has stopped growing, as growth would move its elements. The
    // description must hold at least one technique.
    technique_ = &techniques_.front();
}

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, LPCSTR fileName, const D3DXMACRO*,
                                  ID3DXInclude*, DWORD, ID3DXEffectPool*, ID3DXEffect** effect,
                                  ID3DXBuffer** errors) {
    // Both results are cleared first, so a failure leaves null in them unless an error text is
    // stored below.
    if (errors != nullptr) {
        *errors = nullptr;
    }
    if (effect == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *effect = nullptr;
    GlDevice* gl = glDevice(device);
    if (gl == nullptr || fileName == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // A file that cannot be read has no compiler text: the caller says what is missing, and
    // the reason goes under its message. Messages name the file as the backend found it.
    std::string path;
    std::optional<std::string> text = readEffectText(fileName, &path);
    if (!text) {
        return E_FAIL;
    }
    std::string errorText;
    std::optional<EffectDescription> description = parseEffect(*text, path, &errorText);
    if (description) {
        // The effect pointer is assigned only if the constructor finishes, so it stays null when a
        // stage fails.
        try {
            *effect = new GlEffect(gl, *description, path);
            return D3D_OK;
        } catch (const EffectError& error) {
            errorText = error.text;
        }
    }
    // Reached by a parse error and by a compile or link error alike, each with its text in
    // errorText.
    if (errors != nullptr) {
        *errors = new GlBuffer(errorText);
    }
    return E_FAIL;
}
