// SPDX-License-Identifier: Zlib
// The floor: a wood colour map, shaded through a tangent-space normal map and lit by one spot
// light with ambient, diffuse and specular terms. The format is described in
// docs/effect-format.md.

@input position inPosition
@input texcoord0 inTexCoord
@input normal inNormal
@input tangent inTangent

@sampler colorMapTexture minfilter=anisotropic magfilter=linear mipfilter=linear maxanisotropy=16 addressu=wrap addressv=wrap
@sampler normalMapTexture minfilter=anisotropic magfilter=linear mipfilter=linear maxanisotropy=16 addressu=wrap addressv=wrap

@technique NormalMappingSpotLighting
@pass spotLit vertex=floorVertex fragment=spotLitFragment

@common
// Cone angles are the full apex angles of the cones, in radians.
struct SpotLight {
    vec3 dir;
    vec3 pos;
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    float spotInnerCone;
    float spotOuterCone;
    float radius;
};

struct Material {
    vec4 ambient;
    vec4 diffuse;
    vec4 emissive;
    vec4 specular;
    float shininess;
};

@vertex floorVertex
uniform mat4 worldMatrix;
uniform mat4 worldInverseTransposeMatrix;
uniform mat4 worldViewProjectionMatrix;
uniform SpotLight light;

in vec3 inPosition;
in vec2 inTexCoord;
in vec3 inNormal;
in vec4 inTangent;

out vec3 worldPosition;
out vec2 texCoord;

// What does not change across a face is worked out once a vertex rather than once a pixel and
// handed on unchanged from the face's first vertex: the spot cone, which depends on the light
// alone, and the tangent frame, which is the same at every vertex of a flat face.
flat out vec3 spotDirection;
flat out float cosInnerCone;
flat out float cosOuterCone;
// Columns: tangent, bitangent, normal, each of unit length and at right angles.
flat out mat3 tangentFrame;

// The bitangent points where v grows: the normal crossed with the tangent, turned by the
// handedness in the tangent's w.
mat3 worldTangentFrame() {
    vec3 n = normalize((worldInverseTransposeMatrix * vec4(inNormal, 0.0)).xyz);
    vec3 tangent = (worldMatrix * vec4(inTangent.xyz, 0.0)).xyz;
    vec3 t = normalize(tangent - n * dot(n, tangent));
    return mat3(t, cross(n, t) * inTangent.w, n);
}

void main() {
    spotDirection = normalize(light.dir);
    cosInnerCone = cos(light.spotInnerCone * 0.5);
    cosOuterCone = cos(light.spotOuterCone * 0.5);
    tangentFrame = worldTangentFrame();
    vec4 position = vec4(inPosition, 1.0);
    gl_Position = worldViewProjectionMatrix * position;
    worldPosition = (worldMatrix * position).xyz;
    texCoord = inTexCoord;
}

@fragment spotLitFragment
uniform vec3 cameraPos;
uniform vec4 globalAmbient;
uniform SpotLight light;
uniform Material material;
uniform sampler2D colorMapTexture;
uniform sampler2D normalMapTexture;

in vec3 worldPosition;
in vec2 texCoord;
flat in vec3 spotDirection;
flat in float cosInnerCone;
flat in float cosOuterCone;
flat in mat3 tangentFrame;

out vec4 fragmentColor;

// The normal map's texel, in the frame (tangent, bitangent, normal).
vec3 mappedNormal() {
    vec3 texel = texture(normalMapTexture, texCoord).xyz * 2.0 - 1.0;
    return normalize(tangentFrame * texel);
}

// Full light inside the inner cone, none outside the outer one, smooth in between.
float spotFactor(vec3 fromLight) {
    float cosAngle = dot(fromLight, spotDirection);
    return smoothstep(cosOuterCone, max(cosInnerCone, cosOuterCone + 1e-4), cosAngle);
}

// Falls from 1 at the light to 0 at its radius.
float attenuation(float distanceToLight) {
    float reach = distanceToLight / max(light.radius, 1e-4);
    return clamp(1.0 - reach * reach, 0.0, 1.0);
}

void main() {
    vec3 toLight = light.pos - worldPosition;
    float distanceToLight = max(length(toLight), 1e-4);
    vec3 l = toLight / distanceToLight;
    vec3 n = mappedNormal();
    float falloff = attenuation(distanceToLight);
    float lit = falloff * spotFactor(-l);

    float diffuseFactor = max(dot(n, l), 0.0);
    // A shininess of 0 (or less) means a surface without highlight: pow(x, 0) would light
    // every pixel fully, and pow(0, 0) is undefined.
    float specularFactor = 0.0;
    if (material.shininess > 0.0 && diffuseFactor > 0.0) {
        vec3 h = normalize(l + normalize(cameraPos - worldPosition));
        specularFactor = pow(max(dot(n, h), 0.0), material.shininess);
    }

    vec4 base = texture(colorMapTexture, texCoord);
    vec3 ambient = material.ambient.rgb * (globalAmbient.rgb + light.ambient.rgb * falloff);
    vec3 diffuse = material.diffuse.rgb * light.diffuse.rgb * diffuseFactor * lit;
    vec3 specular = material.specular.rgb * light.specular.rgb * specularFactor * lit;
    vec3 color = (material.emissive.rgb + ambient + diffuse) * base.rgb + specular;
    fragmentColor = vec4(color, material.diffuse.a * base.a);
}
