/*
 * Holds the GLSL text of two vertex stages and three fragment stages. The mesh pair passes world
 * position, normal and texture coordinates across. The batch vertex stage passes colour and
 * coordinates under the names that both kBatchFragment and kCoverageFragment read, so it links
 * with either. Attribute locations are fixed in the text, and vertex arrays must use the same
 * numbers.
 */
#include "platform/present/shaders.h"

namespace gh::present::shaders {

// Normals take a matrix of their own, since uModel would tilt them under uneven scale. With
// uUvTransform (2, 2, 0.5, 0) the coordinate (0.25, 1) becomes (1, 2).
const char* const kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec4 uUvTransform;  // scale in xy, offset in zw
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(uNormalMatrix) * aNormal;
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
  gl_Position = uViewProjection * world;
}
)";

// uToLight is used as it comes, so it must have unit length. A normal with y 0.5 gets ambient
// light halfway from equator to sky. uGloss from 0 to 1 gives exponents from 4 to 2048. The
// highlight is added after the albedo, so it keeps the light's colour.
const char* const kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform int uLit;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uEquator;
uniform vec3 uGround;
uniform vec3 uCamera;
uniform float uGloss;
uniform float uSpecular;
out vec4 fragColor;
void main() {
  vec4 albedo = texture(uTexture, vUv) * uColor;
  if (uLit == 0) {
    fragColor = albedo;
    return;
  }
  vec3 n = normalize(vNormal);
  vec3 ambient = n.y >= 0.0 ? mix(uEquator, uSky, n.y) : mix(uEquator, uGround, -n.y);
  float diffuse = max(dot(n, uToLight), 0.0);
  vec3 toEye = normalize(uCamera - vWorld);
  vec3 halfway = normalize(uToLight + toEye);
  float shininess = exp2(2.0 + uGloss * 9.0);
  float highlight = diffuse > 0.0 ? pow(max(dot(n, halfway), 0.0), shininess) * uSpecular : 0.0;
  fragColor = vec4(albedo.rgb * (ambient + diffuse * uLightColor) + highlight * uLightColor, albedo.a);
}
)";

const char* const kBatchVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec2 vUv;
void main() {
  vColor = aColor;
  vUv = aUv;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* const kBatchFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  fragColor = texture(uTexture, vUv) * vColor;
}
)";

// Coverage scales the alpha alone; the colour is not premultiplied.
const char* const kCoverageFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;  // glyph coverage in its red channel
out vec4 fragColor;
void main() {
  fragColor = vec4(vColor.rgb, vColor.a * texture(uTexture, vUv).r);
}
)";

}  // namespace gh::present::shaders
