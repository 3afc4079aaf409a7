// SPDX-License-Identifier: Zlib
// Two passes sharing a common section, a sampler and every pass state.
@input position inPosition
@input texcoord0 inTexCoord
@sampler colorMap minfilter=anisotropic magfilter=linear mipfilter=point maxanisotropy=16 addressu=clamp addressv=mirror
@technique Lit
@pass first vertex=v fragment=f cull=ccw depthtest=on depthwrite=off blend=alpha
@pass second vertex=v fragment=f cull=none
@technique Plain
@pass only vertex=v fragment=f
@common
uniform mat4 worldViewProjectionMatrix;
struct Light { vec3 dir; float radius; };
uniform Light light;
@vertex v
in vec3 inPosition;
void main() { gl_Position = worldViewProjectionMatrix * vec4(inPosition, 1.0); }
@fragment f
uniform sampler2D colorMap;
out vec4 color;
void main() { color = texture(colorMap, vec2(light.radius)); }
