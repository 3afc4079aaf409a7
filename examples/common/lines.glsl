// SPDX-License-Identifier: Zlib
// The examples' lines, fading with distance. example_window.cpp compiles this file twice, once
// with VERTEX and once with FRAGMENT defined.

#ifdef VERTEX
layout(location = 0) in vec3 position;
uniform mat4 viewProjection;
uniform vec3 eye;
out float distanceToEye;

void main() {
    // The camera's matrices act on row vectors (p * M). Uploaded without transposing, GLSL
    // reads them transposed, so M * p here is the same product.
    gl_Position = viewProjection * vec4(position, 1.0);
    distanceToEye = distance(position, eye);
}
#endif

#ifdef FRAGMENT
in float distanceToEye;
out vec4 color;

void main() {
    float fade = clamp(1.0 - distanceToEye / 40.0, 0.0, 1.0);
    color = vec4(mix(vec3(0.05, 0.06, 0.08), vec3(0.4, 0.9, 0.6), fade), 1.0);
}
#endif
