// SPDX-License-Identifier: Zlib
// The floor: a wood colour map, shaded through a tangent-space normal map and lit by one spot
// light with ambient, diffuse and specular terms. The format is described in
// docs/effect-format.md.

@input position inPosition
@input texcoord0 inTexCoord
@input normal inNormal
@input tangent inTangent

// Each probe of an anisotropic read costs about a whole trilinear read. Past 5 probes the far
// floor gains nothing a supersampled frame shows, and with one maximum for both maps they share
// one loop of probes (bench/README.md, "Anisotropic filtering").
@sampler colorMapTexture minfilter=anisotropic magfilter=linear mipfilter=linear maxanisotropy=5 addressu=wrap addressv=wrap
@sampler normalMapTexture minfilter=anisotropic magfilter=linear mipfilter=linear maxanisotropy=5 addressu=wrap addressv=wrap

@technique NormalMappingSpotLighting
// The floor is the scene's one surface, drawn once over a cleared target, and a flat face
// cannot hide any part of itself: its pass tests and writes no depth, which would cost a test
// and a write of every sample of every pixel it covers.
@pass spotLit vertex=floorVertex fragment=spotLitFragment depthtest=off depthwrite=off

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
uniform vec3 cameraPos;
uniform vec4 globalAmbient;
uniform SpotLight light;
uniform Material material;

in vec3 inPosition;
in vec2 inTexCoord;
in vec3 inNormal;
in vec4 inTangent;

// The lighting is worked out in the face's tangent frame, where the normal map's texels lie:
// a flat face has the same frame at every point, so the vector to the light, taken into it at
// the vertices, is linear across the face and interpolates to its exact value at each pixel.
out vec2 texCoord;
out vec3 toLight;

// What depends on the light, the material, the eye and the frame alone is the same at every
// vertex and is handed on from the face's first one, so no pixel works it out again.
flat out vec3 lightToEye;
// The spot cone's smooth step, as a linear ramp of the cosine to the light's axis: the axis
// (pointing from the light along its direction, scaled by the ramp) and the ramp's offset.
flat out vec3 spotAxis;
flat out float spotOffset;
flat out float inverseRadius;
// The material's colours under the light's, multiplied out.
flat out vec3 unlitColor;
flat out vec3 ambientColor;
flat out vec3 diffuseColor;
flat out vec3 specularColor;
flat out float shininess;
flat out float opacity;

// Columns: tangent, bitangent, normal, each of unit length and at right angles. The bitangent
// points where v grows: the normal crossed with the tangent, turned by the handedness in the
// tangent's w.
mat3 worldTangentFrame() {
    vec3 n = normalize((worldInverseTransposeMatrix * vec4(inNormal, 0.0)).xyz);
    vec3 tangent = (worldMatrix * vec4(inTangent.xyz, 0.0)).xyz;
    vec3 t = normalize(tangent - n * dot(n, tangent));
    return mat3(t, cross(n, t) * inTangent.w, n);
}

void main() {
    vec4 position = vec4(inPosition, 1.0);
    gl_Position = worldViewProjectionMatrix * position;
    texCoord = inTexCoord;

    // A world vector times the frame is that vector in the frame's axes.
    mat3 frame = worldTangentFrame();
    vec3 worldPosition = (worldMatrix * position).xyz;
    toLight = (light.pos - worldPosition) * frame;
    lightToEye = (cameraPos - light.pos) * frame;

    // Full light inside the inner cone, none outside the outer one, smooth in between; the
    // cone angles are the full apex angles, in radians.
    float cosInnerCone = cos(light.spotInnerCone * 0.5);
    float cosOuterCone = cos(light.spotOuterCone * 0.5);
    float rampScale = 1.0 / (max(cosInnerCone, cosOuterCone + 1e-4) - cosOuterCone);
    spotAxis = (normalize(light.dir) * frame) * rampScale;
    spotOffset = -cosOuterCone * rampScale;
    inverseRadius = 1.0 / max(light.radius, 1e-4);

    unlitColor = material.emissive.rgb + material.ambient.rgb * globalAmbient.rgb;
    ambientColor = material.ambient.rgb * light.ambient.rgb;
    diffuseColor = material.diffuse.rgb * light.diffuse.rgb;
    specularColor = material.specular.rgb * light.specular.rgb;
    shininess = material.shininess;
    opacity = material.diffuse.a;
}

@fragment spotLitFragment
uniform sampler2D colorMapTexture;
uniform sampler2D normalMapTexture;

in vec2 texCoord;
in vec3 toLight;
flat in vec3 lightToEye;
flat in vec3 spotAxis;
flat in float spotOffset;
flat in float inverseRadius;
flat in vec3 unlitColor;
flat in vec3 ambientColor;
flat in vec3 diffuseColor;
flat in vec3 specularColor;
flat in float shininess;
flat in float opacity;

out vec4 fragmentColor;

void main() {
    vec3 n = normalize(texture(normalMapTexture, texCoord).xyz * 2.0 - 1.0);
    // Directions to the light are divided by the distance only where they meet a unit vector.
    float squaredDistance = max(dot(toLight, toLight), 1e-8);
    float inverseDistance = inversesqrt(squaredDistance);

    // Falls from 1 at the light to 0 at its radius.
    float reach = squaredDistance * inverseDistance * inverseRadius;
    float falloff = clamp(1.0 - reach * reach, 0.0, 1.0);
    // The light's axis points away from the light, the vector to the light towards it.
    float ramp = clamp(spotOffset - dot(toLight, spotAxis) * inverseDistance, 0.0, 1.0);
    float lit = falloff * (ramp * ramp * (3.0 - 2.0 * ramp));

    float diffuseFactor = max(dot(n, toLight) * inverseDistance, 0.0);
    // A shininess of 0 (or less) means a surface without highlight: pow(x, 0) would light
    // every pixel fully, and pow(0, 0) is undefined.
    float specularFactor = 0.0;
    if (shininess > 0.0 && diffuseFactor > 0.0) {
        vec3 h = normalize(toLight * inverseDistance + normalize(toLight + lightToEye));
        specularFactor = pow(max(dot(n, h), 0.0), shininess);
    }

    vec4 base = texture(colorMapTexture, texCoord);
    vec3 color = (unlitColor + ambientColor * falloff + diffuseColor * (diffuseFactor * lit)) *
                     base.rgb +
                 specularColor * (specularFactor * lit);
    fragmentColor = vec4(color, opacity * base.a);
}
