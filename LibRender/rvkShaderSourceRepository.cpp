/*
 * Holds the built-in GLSL snippets and hands them out by identifier, with a version line that fits
 * the context. Names and texts sit in two tables indexed by the identifier's number, so both must
 * follow the order of the enumeration. Snippets connect through agreed names: a main snippet calls
 * srcFragment and lightFragment where it needs them, and calls an optional helper if an earlier
 * snippet defined its RVK_..._IMPL macro. Helpers therefore have to precede the main in the joined
 * source. rawShaderSource fetches the bare text, and shaderSource builds on it to add the version.
 */
#include "rvkShaderSourceRepository.h"

#include "rvkOpenGLCapabilities.h"

namespace rvk {

namespace {

// Entry i names the text at entry i of SOURCES: 0 is calcClipDistances and 2 is src_Color in both.
// The compiler rejects too many entries, but it accepts too few and fills the rest with null
// pointers, and it cannot notice two swapped ones. A new snippet therefore needs its name here,
// its text there and its identifier at the same position. The generator prints these names in the
// banner above each snippet.
const char* const IDENT_NAMES[ShaderSourceRepository::SHADER_IDENT_COUNT] = {
    "calcClipDistances", "calcShadowCoord", "src_Color", "src_TwoSidedColor", "src_Texture",
    "src_TextureGlobalAlpha", "src_TextureFromPointCoord", "src_TextureMultiSample",
    "src_TextureRectFromFragCoord_v33", "src_TextureModulateGlobalAlpha", "src_MultiTexture_SG2",
    "src_MultiTexture_Fringes_SG2", "light_PassThrough", "light_Phong", "light_PhongDual", "light_SimpleHeadlight",
    "light_Headlight", "checkDiscard_ClipDistances", "vs_Standard", "vs_EnvironmentMapping", "vs_FullScreenQuad",
    "vs_Minimal", "vs_MinimalTexture", "vs_VectorDrawer", "vs_DistanceScaledPoints", "vs_ParticleTraceArrows",
    "vs_ParticleTraceComets", "vs_FixedPixelSize", "vs_Standard_WorldPos", "vs_Standard_ModeShape",
    "vs_Standard_NoTexture_ModeShape", "vs_EnvironmentMapping_ModeShape", "vs_Minimal_ModeShape",
    "vs_MinimalTexture_ModeShape", "fs_Standard", "fs_Shadow_v33", "fs_Unlit", "fs_Void", "fs_FixedColorMagenta",
    "fs_Text", "fs_VectorDrawer", "fs_UnlitInstancedDrawer", "fs_CenterLitSpherePoints", "fs_ParticleTraceArrows",
    "fs_ParticleTraceComets", "fs_GradientTopBottom", "fs_GradientTopMiddleBottom", "fs_HighlightStencilBlur_v33",
    "fs_HighlightStencilDraw", "fs_HighlightStencilMix_v33", "fs_GaussianBlur", "fs_HighlightMix",
    "fs_DepthPeeling_Init", "fs_DepthPeeling_Peel_v33", "fs_DepthPeeling_Blend_v33", "fs_DepthPeeling_Final_v33",
    "fs_DepthPeelingFront_Init", "fs_DepthPeelingFront_Peel_v33", "fs_DepthPeelingFront_Blend_v33",
    "fs_DepthPeelingFront_Final_v33", "fs_TransparentWeightedAverage_Init_v33",
    "fs_TransparentWeightedAverage_Final_v33", "fs_TransparentWeightedAverage_Final_Multisample_v33",
    "gs_PassThroughTriangle_v33"};

// Pieces that several snippets share, spliced between their raw texts.
#define RVK_GLSL_FLAT_NORMAL_OUT \
    "#ifdef RVK_NORMAL_INTERPOLATION_FLAT\n" \
    "#if __VERSION__ >= 130\n" \
    "flat out vec3 v_ecNormal;\n" \
    "#else\n" \
    "flat varying vec3 v_ecNormal;\n" \
    "#endif\n" \
    "#else\n" \
    "varying vec3 v_ecNormal;\n" \
    "#endif\n"

// The fragment-side counterpart of the block above, spliced into the four lighting snippets that
// need a normal. The two have to change together, since both stages must agree on the type and the
// flat qualifier of v_ecNormal. At version 120 the flat case becomes "flat varying", at 330 it
// becomes "flat in". A stage should receive this block from one snippet only: the combiner removes
// repeated lines that begin with "varying", but a line that begins with "flat" is not recognised
// as a declaration and would stay twice.
#define RVK_GLSL_FLAT_NORMAL_IN \
    "#ifdef RVK_NORMAL_INTERPOLATION_FLAT\n" \
    "#if __VERSION__ >= 130\n" \
    "flat in vec3 v_ecNormal;\n" \
    "#else\n" \
    "flat varying vec3 v_ecNormal;\n" \
    "#endif\n" \
    "#else\n" \
    "varying vec3 v_ecNormal;\n" \
    "#endif\n"

// Declares N, the unit normal in eye space, for the lighting code that follows, so it belongs
// inside a function where v_ecPosition and v_ecNormal are visible. In the computed case both
// derivatives lie in the plane of the triangle, so their cross product is perpendicular to it:
// steps of (0.01, 0, 0) and (0, 0.01, 0) give (0, 0, 1), towards the eye. Otherwise the
// interpolated normal is brought back to length 1, because interpolation shortens it: halfway
// between (1, 0, 0) and (0, 1, 0) the length is about 0.71.
#define RVK_GLSL_FRAGMENT_NORMAL \
    "#ifdef RVK_FRAGMENT_COMPUTED_FLAT_NORMALS\n" \
    "    vec3 N = normalize(cross(dFdx(v_ecPosition), dFdy(v_ecPosition)));\n" \
    "#else\n" \
    "    vec3 N = normalize(v_ecNormal);\n" \
    "#endif\n"

// Reflects the direction from the eye to the vertex about the normal and maps the result into a
// round picture of the surroundings. Both varyings must have been assigned before this point, and
// the names r and m are taken in the enclosing function. A vertex straight ahead with normal (0,
// 0, 1) gives r = (0, 0, 1), m = 4 and the centre (0.5, 0.5). A normal turned 45 degrees to the
// right gives r = (1, 0, 0), m = 2.83 and about (0.85, 0.5). The work is done per vertex and the
// coordinate is interpolated across the triangle.
#define RVK_GLSL_SPHERE_MAP_COORDS \
    "    // Sphere-map texture coordinates.\n" \
    "    vec3 r = reflect(normalize(v_ecPosition), normalize(v_ecNormal));\n" \
    "    float m = 2.0*sqrt(r.x*r.x + r.y*r.y + (r.z + 1.0)*(r.z + 1.0));\n" \
    "    v_texCoord = vec2(r.x/m + 0.5, r.y/m + 0.5);\n"

// Maps the world xy position into the window of texture i and tells whether it falls inside. The
// window is stored as (x min, y min, x max, y max); with (10, 20, 30, 60) the point (15, 50)
// becomes (0.25, 0.75) and is inside, while x = 35 becomes 1.25 and is outside. Points on the
// border count as inside. The window needs a width and height other than zero, as both are
// divisors. The arrays and v_worldPos2d must be declared before this block. Callers test
// u_textureCount first, so entries beyond the count are not evaluated, and the lowest matching
// index wins.
#define RVK_GLSL_TEXTURE_COORD_IN \
    "bool textureCoordIn(int i, out vec2 tc)\n" \
    "{\n" \
    "    vec4 p = u_textureMat[i]*vec4(v_worldPos2d, 0.0, 1.0);\n" \
    "    vec4 wc = u_textureWC[i];\n" \
    "    tc = vec2((p.x - wc.x)/(wc.z - wc.x), (p.y - wc.y)/(wc.w - wc.y));\n" \
    "    return tc.x >= 0.0 && tc.x <= 1.0 && tc.y >= 0.0 && tc.y <= 1.0;\n" \
    "}\n"

// Ends a main function that has sumColor, n and backgroundColor ready: colours summed after
// multiplication by alpha, the number of layers, and what lies behind. The early return avoids
// dividing by zero where nothing transparent was drawn. Half-transparent red and blue give the sum
// (0.5, 0, 0.5, 1) with n = 2, so the average colour is (0.5, 0, 0.5), the average alpha 0.5 and T
// = 0.25; over white the result is (0.625, 0.25, 0.625). The layers' order plays no part. With a
// single layer the formula equals ordinary alpha blending.
#define RVK_GLSL_WEIGHTED_AVERAGE_COMPOSE \
    "    if (n == 0.0 || sumColor.a == 0.0)\n" \
    "    {\n" \
    "        gl_FragColor = backgroundColor;\n" \
    "        return;\n" \
    "    }\n" \
    "\n" \
    "    vec3 avgColor = sumColor.rgb/sumColor.a;\n" \
    "    float avgAlpha = sumColor.a/n;\n" \
    "    float T = pow(1.0 - avgAlpha, n);\n" \
    "    gl_FragColor.rgb = avgColor*(1.0 - T) + backgroundColor.rgb*T;\n" \
    "    gl_FragColor.a = 1.0;\n"

// The snippet texts, in identifier order. Main snippets that follow helpers cannot open with
// an extension directive (it must precede all code); those that sample rectangle textures
// declare a version that has them instead.
const char* const SOURCES[ShaderSourceRepository::SHADER_IDENT_COUNT] = {

// calcClipDistances
R"GLSL(// Eye-space distances to the active clip planes, twelve at most.
#ifdef RVK_GLSL_OPENGL_ES
uniform mediump int u_clipPlaneCount;
#else
uniform int u_clipPlaneCount;
#endif
uniform vec4 u_ecClipPlanes[12];
varying float v_clipDist[12];

#define RVK_CALC_CLIP_DISTANCES_IMPL

void calcClipDistances(vec4 ecPosition)
{
    if (u_clipPlaneCount > 0) v_clipDist[0] = dot(u_ecClipPlanes[0], ecPosition);
    if (u_clipPlaneCount > 1) v_clipDist[1] = dot(u_ecClipPlanes[1], ecPosition);
    if (u_clipPlaneCount > 2) v_clipDist[2] = dot(u_ecClipPlanes[2], ecPosition);
    if (u_clipPlaneCount > 3) v_clipDist[3] = dot(u_ecClipPlanes[3], ecPosition);
    if (u_clipPlaneCount > 4) v_clipDist[4] = dot(u_ecClipPlanes[4], ecPosition);
    if (u_clipPlaneCount > 5) v_clipDist[5] = dot(u_ecClipPlanes[5], ecPosition);
    if (u_clipPlaneCount > 6) v_clipDist[6] = dot(u_ecClipPlanes[6], ecPosition);
    if (u_clipPlaneCount > 7) v_clipDist[7] = dot(u_ecClipPlanes[7], ecPosition);
    if (u_clipPlaneCount > 8) v_clipDist[8] = dot(u_ecClipPlanes[8], ecPosition);
    if (u_clipPlaneCount > 9) v_clipDist[9] = dot(u_ecClipPlanes[9], ecPosition);
    if (u_clipPlaneCount > 10) v_clipDist[10] = dot(u_ecClipPlanes[10], ecPosition);
    if (u_clipPlaneCount > 11) v_clipDist[11] = dot(u_ecClipPlanes[11], ecPosition);
}
)GLSL",

// calcShadowCoord
R"GLSL(// Shadow-map coordinate; the light matrix holds the inverse camera, so part transformations count.
uniform mat4 rvku_modelViewMatrix;
uniform mat4 u_lightViewProjectionMatrix;
attribute vec4 rvka_vertex;
varying vec4 v_shadowCoord;

#define RVK_CALC_SHADOW_COORD_IMPL

void calcShadowCoord()
{
    v_shadowCoord = u_lightViewProjectionMatrix*rvku_modelViewMatrix*rvka_vertex;
}
)GLSL",

// src_Color
R"GLSL(uniform vec4 u_color;

vec4 srcFragment()
{
    return u_color;
}
)GLSL",

// src_TwoSidedColor
R"GLSL(uniform vec4 u_color;
uniform vec4 u_backColor;

vec4 srcFragment()
{
    if (gl_FrontFacing) return u_color;
    return u_backColor;
}
)GLSL",

// src_Texture
R"GLSL(uniform sampler2D u_texture2D;
varying vec2 v_texCoord;

vec4 srcFragment()
{
    return texture2D(u_texture2D, v_texCoord);
}
)GLSL",

// src_TextureGlobalAlpha
R"GLSL(uniform sampler2D u_texture2D;
uniform float u_alpha;
varying vec2 v_texCoord;

vec4 srcFragment()
{
    vec4 color = texture2D(u_texture2D, v_texCoord);
    color.a *= u_alpha;
    return color;
}
)GLSL",

// src_TextureFromPointCoord
R"GLSL(uniform sampler2D u_texture2D;

vec4 srcFragment()
{
    return texture2D(u_texture2D, gl_PointCoord.xy);
}
)GLSL",

// src_TextureMultiSample
R"GLSL(#version 330
uniform sampler2DMS u_texture2D;
uniform int u_numSamples;
varying vec2 v_texCoord;

vec4 srcFragment()
{
    ivec2 texel = ivec2(floor(vec2(textureSize(u_texture2D))*v_texCoord));
    vec4 sum = vec4(0.0);
    for (int i = 0; i < u_numSamples; i++)
    {
        sum += texelFetch(u_texture2D, texel, i);
    }
    return sum/float(u_numSamples);
}
)GLSL",

// src_TextureRectFromFragCoord_v33
R"GLSL(#version 330
uniform sampler2DRect u_texture2DRect;

vec4 srcFragment()
{
    return texture(u_texture2DRect, gl_FragCoord.xy);
}
)GLSL",

// src_TextureModulateGlobalAlpha
R"GLSL(// The fixed-function modulate mode: texture colour times u_color, alpha from u_alpha.
uniform sampler2D u_texture2D;
uniform vec4 u_color;
uniform float u_alpha;
varying vec2 v_texCoord;

vec4 srcFragment()
{
    vec3 rgb = texture2D(u_texture2D, v_texCoord).rgb*u_color.rgb;
    return vec4(rgb, u_alpha);
}
)GLSL",

// src_MultiTexture_SG2
R"GLSL(// Up to 16 textures placed in world xy; the first whose window holds the point is mixed in.
uniform vec4 u_color;
uniform int u_textureCount;
uniform sampler2D u_multiTexture2D[16];
uniform vec4 u_textureWC[16];
uniform mat4 u_textureMat[16];
uniform float u_textureMixFactor;
varying vec2 v_worldPos2d;

)GLSL" RVK_GLSL_TEXTURE_COORD_IN R"GLSL(
#define RVK_MIX_TEXTURE(i) if (u_textureCount > i && textureCoordIn(i, tc)) return vec4(mix(u_color, texture2D(u_multiTexture2D[i], tc), u_textureMixFactor).rgb, 1.0)

vec4 srcFragment()
{
    vec2 tc;
    RVK_MIX_TEXTURE(0); RVK_MIX_TEXTURE(1); RVK_MIX_TEXTURE(2); RVK_MIX_TEXTURE(3);
    RVK_MIX_TEXTURE(4); RVK_MIX_TEXTURE(5); RVK_MIX_TEXTURE(6); RVK_MIX_TEXTURE(7);
    RVK_MIX_TEXTURE(8); RVK_MIX_TEXTURE(9); RVK_MIX_TEXTURE(10); RVK_MIX_TEXTURE(11);
    RVK_MIX_TEXTURE(12); RVK_MIX_TEXTURE(13); RVK_MIX_TEXTURE(14); RVK_MIX_TEXTURE(15);
    return u_color;
}
)GLSL",

// src_MultiTexture_Fringes_SG2
R"GLSL(// Up to 15 textures placed in world xy mixed with the fringe texture.
uniform sampler2D u_texture2D;
uniform int u_textureCount;
uniform sampler2D u_multiTexture2D[15];
uniform vec4 u_textureWC[15];
uniform mat4 u_textureMat[15];
uniform float u_textureMixFactor;
varying vec2 v_worldPos2d;
varying vec2 v_texCoord;

)GLSL" RVK_GLSL_TEXTURE_COORD_IN R"GLSL(
#define RVK_MIX_TEXTURE(i) if (u_textureCount > i && textureCoordIn(i, tc)) return vec4(mix(fringeColor, texture2D(u_multiTexture2D[i], tc), u_textureMixFactor).rgb, 1.0)

vec4 srcFragment()
{
    vec4 fringeColor = texture2D(u_texture2D, v_texCoord);
    vec2 tc;
    RVK_MIX_TEXTURE(0); RVK_MIX_TEXTURE(1); RVK_MIX_TEXTURE(2); RVK_MIX_TEXTURE(3);
    RVK_MIX_TEXTURE(4); RVK_MIX_TEXTURE(5); RVK_MIX_TEXTURE(6); RVK_MIX_TEXTURE(7);
    RVK_MIX_TEXTURE(8); RVK_MIX_TEXTURE(9); RVK_MIX_TEXTURE(10); RVK_MIX_TEXTURE(11);
    RVK_MIX_TEXTURE(12); RVK_MIX_TEXTURE(13); RVK_MIX_TEXTURE(14);
    return fringeColor;
}
)GLSL",

// light_PassThrough
R"GLSL(vec4 lightFragment(vec4 srcFragColor, float shadowFactor)
{
    return srcFragColor;
}
)GLSL",

// light_Phong
R"GLSL(uniform vec3 u_ecLightPosition;
uniform float u_ambientIntensity;
varying vec3 v_ecPosition;
)GLSL" RVK_GLSL_FLAT_NORMAL_IN R"GLSL(
vec4 lightFragment(vec4 srcFragColor, float shadowFactor)
{
)GLSL" RVK_GLSL_FRAGMENT_NORMAL R"GLSL(    vec3 L = normalize(u_ecLightPosition - v_ecPosition);
    vec3 V = normalize(-v_ecPosition);
    vec3 R = normalize(reflect(-L, N));

    vec3 ambient = srcFragColor.rgb*u_ambientIntensity;
    vec3 diffuse = (0.25 + 0.75*shadowFactor)*srcFragColor.rgb*(1.0 - u_ambientIntensity)*max(dot(N, L), 0.0);
    float specular = shadowFactor*0.5*pow(max(dot(R, V), 0.0), 8.0);

    return vec4(ambient + diffuse + vec3(specular), srcFragColor.a);
}
)GLSL",

// light_PhongDual
R"GLSL(uniform vec3 u_ecLightPosition;
uniform vec3 u_ecLightPosition2;
uniform float u_ambientIntensity;
varying vec3 v_ecPosition;
)GLSL" RVK_GLSL_FLAT_NORMAL_IN R"GLSL(
vec4 lightFragment(vec4 srcFragColor, float shadowFactor)
{
)GLSL" RVK_GLSL_FRAGMENT_NORMAL R"GLSL(    vec3 V = normalize(-v_ecPosition);
    vec3 L1 = normalize(u_ecLightPosition - v_ecPosition);
    vec3 L2 = normalize(u_ecLightPosition2 - v_ecPosition);
    vec3 R1 = normalize(reflect(-L1, N));
    vec3 R2 = normalize(reflect(-L2, N));

    vec3 diffuseColor = (0.25 + 0.75*shadowFactor)*srcFragColor.rgb*(1.0 - u_ambientIntensity);
    vec3 ambient = srcFragColor.rgb*u_ambientIntensity;
    vec3 diffuse = 0.8*diffuseColor*max(dot(N, L1), 0.0) + 0.2*diffuseColor*max(dot(N, L2), 0.0);
    float specular = shadowFactor*0.8*0.5*pow(max(dot(R1, V), 0.0), 20.0) +
                     shadowFactor*0.2*0.5*pow(max(dot(R2, V), 0.0), 20.0);

    return vec4(ambient + diffuse + vec3(specular), srcFragColor.a);
}
)GLSL",

// light_SimpleHeadlight
R"GLSL(varying vec3 v_ecPosition;
)GLSL" RVK_GLSL_FLAT_NORMAL_IN R"GLSL(
vec4 lightFragment(vec4 srcFragColor, float shadowFactor)
{
    const vec3 ecLightPosition = vec3(0.5, 5.0, 7.0);
    const float ambientIntensity = 0.2;

)GLSL" RVK_GLSL_FRAGMENT_NORMAL R"GLSL(    vec3 L = normalize(ecLightPosition - v_ecPosition);
    vec3 V = normalize(-v_ecPosition);
    vec3 R = normalize(reflect(-L, N));

    vec3 ambient = srcFragColor.rgb*ambientIntensity;
    vec3 diffuse = srcFragColor.rgb*(1.0 - ambientIntensity)*abs(dot(N, L));
    float specular = 0.5*pow(max(dot(R, V), 0.0), 8.0);

    return vec4(ambient + diffuse + vec3(specular), srcFragColor.a);
}
)GLSL",

// light_Headlight
R"GLSL(// Headlight with adjustable position, ambient, specular and emissive terms.
#ifdef RVK_GLSL_OPENGL_ES
#extension GL_OES_standard_derivatives : enable
#endif
uniform vec3 u_ecLightPosition;
uniform float u_ambientIntensity;
uniform float u_specularIntensity;
uniform vec3 u_emissiveColor;
varying vec3 v_ecPosition;
)GLSL" RVK_GLSL_FLAT_NORMAL_IN R"GLSL(
vec4 lightFragment(vec4 srcFragColor, float shadowFactor)
{
)GLSL" RVK_GLSL_FRAGMENT_NORMAL R"GLSL(    vec3 L = normalize(u_ecLightPosition - v_ecPosition);
    vec3 V = normalize(-v_ecPosition);
    vec3 R = normalize(reflect(-L, N));

    vec3 ambient = srcFragColor.rgb*u_ambientIntensity;
    vec3 diffuse = srcFragColor.rgb*(1.0 - u_ambientIntensity)*abs(dot(N, L));
    float specular = u_specularIntensity*pow(max(dot(R, V), 0.0), 8.0);

    return vec4(ambient + diffuse + vec3(specular) + u_emissiveColor, srcFragColor.a);
}
)GLSL",

// checkDiscard_ClipDistances
R"GLSL(uniform int u_clipPlaneCount;
uniform int u_clipPlaneEnabled[12];
uniform int u_numPlanesRequiredForDiscard;
varying float v_clipDist[12];

#define RVK_CHECK_DISCARD_FRAGMENT_IMPL

void checkDiscardFragment()
{
    int numPlanesBehind = 0;
    for (int i = 0; i < 12; i++)
    {
        if (i < u_clipPlaneCount && u_clipPlaneEnabled[i] != 0 && v_clipDist[i] < 0.0)
        {
            numPlanesBehind++;
        }
    }
    if (numPlanesBehind >= u_numPlanesRequiredForDiscard) discard;
}
)GLSL",

// vs_Standard
R"GLSL(uniform mat4 rvku_modelViewProjectionMatrix;
uniform mat4 rvku_modelViewMatrix;
uniform mat3 rvku_normalMatrix;
attribute vec4 rvka_vertex;
attribute vec3 rvka_normal;
attribute vec2 rvka_texCoord;
varying vec3 v_ecPosition;
)GLSL" RVK_GLSL_FLAT_NORMAL_OUT R"GLSL(varying vec2 v_texCoord;

void main()
{
#ifdef RVK_CALC_SHADOW_COORD_IMPL
    calcShadowCoord();
#endif
    vec4 ecPosition = rvku_modelViewMatrix*rvka_vertex;
    v_ecPosition = ecPosition.xyz;
    v_ecNormal = rvku_normalMatrix*rvka_normal;
    v_texCoord = rvka_texCoord;
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(ecPosition);
#endif
    gl_Position = rvku_modelViewProjectionMatrix*rvka_vertex;
}
)GLSL",

// vs_EnvironmentMapping
R"GLSL(uniform mat4 rvku_modelViewProjectionMatrix;
uniform mat4 rvku_modelViewMatrix;
uniform mat3 rvku_normalMatrix;
attribute vec4 rvka_vertex;
attribute vec3 rvka_normal;
varying vec3 v_ecPosition;
)GLSL" RVK_GLSL_FLAT_NORMAL_OUT R"GLSL(varying vec2 v_texCoord;

void main()
{
#ifdef RVK_CALC_SHADOW_COORD_IMPL
    calcShadowCoord();
#endif
    vec4 ecPosition = rvku_modelViewMatrix*rvka_vertex;
    v_ecPosition = ecPosition.xyz;
    v_ecNormal = rvku_normalMatrix*rvka_normal;

)GLSL" RVK_GLSL_SPHERE_MAP_COORDS R"GLSL(
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(ecPosition);
#endif
    gl_Position = rvku_modelViewProjectionMatrix*rvka_vertex;
}
)GLSL",

// vs_FullScreenQuad
R"GLSL(// The vertex is given in [0, 1]; no matrices.
attribute vec4 rvka_vertex;
varying vec2 v_texCoord;

void main()
{
    v_texCoord = rvka_vertex.xy;
    gl_Position = vec4(2.0*rvka_vertex.xy - 1.0, rvka_vertex.z, rvka_vertex.w);
}
)GLSL",

// vs_Minimal
R"GLSL(uniform mat4 rvku_modelViewProjectionMatrix;
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
uniform mat4 rvku_modelViewMatrix;
#endif
attribute vec4 rvka_vertex;

void main()
{
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(rvku_modelViewMatrix*rvka_vertex);
#endif
#ifdef RVK_GLSL_OPENGL_ES
    gl_PointSize = 1.0;
#endif
    gl_Position = rvku_modelViewProjectionMatrix*rvka_vertex;
}
)GLSL",

// vs_MinimalTexture
R"GLSL(uniform mat4 rvku_modelViewProjectionMatrix;
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
uniform mat4 rvku_modelViewMatrix;
#endif
attribute vec4 rvka_vertex;
attribute vec2 rvka_texCoord;
varying vec2 v_texCoord;

void main()
{
    v_texCoord = rvka_texCoord;
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(rvku_modelViewMatrix*rvka_vertex);
#endif
#ifdef RVK_GLSL_OPENGL_ES
    gl_PointSize = 1.0;
#endif
    gl_Position = rvku_modelViewProjectionMatrix*rvka_vertex;
}
)GLSL",

// vs_VectorDrawer
R"GLSL(// One arrow instance, placed by u_transformationMatrix.
uniform mat4 rvku_modelViewProjectionMatrix;
uniform mat4 rvku_modelViewMatrix;
uniform mat3 rvku_normalMatrix;
uniform mat4 u_transformationMatrix;
attribute vec4 rvka_vertex;
attribute vec3 rvka_normal;
varying float v_diffuse;

void main()
{
    vec3 normal = normalize(rvku_normalMatrix*mat3(u_transformationMatrix)*rvka_normal);
    v_diffuse = abs(normal.z);
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(rvku_modelViewMatrix*u_transformationMatrix*rvka_vertex);
#endif
    gl_Position = rvku_modelViewProjectionMatrix*u_transformationMatrix*rvka_vertex;
}
)GLSL",

// vs_DistanceScaledPoints
R"GLSL(// Points with a radius in world units.
uniform mat4 rvku_modelViewProjectionMatrix;
uniform mat4 rvku_modelViewMatrix;
uniform float rvku_pixelHeightAtUnitDistance;
uniform float u_pointRadius;
attribute vec4 rvka_vertex;
attribute vec2 rvka_texCoord;
varying vec3 v_ecPosition;
varying vec2 v_texCoord;

void main()
{
    vec4 ecPosition = rvku_modelViewMatrix*rvka_vertex;
    v_ecPosition = ecPosition.xyz;
    v_texCoord = rvka_texCoord;
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(ecPosition);
#endif
    gl_Position = rvku_modelViewProjectionMatrix*rvka_vertex;
    gl_PointSize = 2.0*u_pointRadius/(rvku_pixelHeightAtUnitDistance*gl_Position.w);
}
)GLSL",

// vs_ParticleTraceArrows
R"GLSL(// Trace segments widened into camera-facing arrows.
uniform mat4 rvku_projectionMatrix;
uniform mat4 rvku_modelViewMatrix;
uniform mat3 rvku_normalMatrix;
uniform float u_lineRadius;
attribute vec4 rvka_vertex;
attribute vec2 rvka_texCoord;
attribute vec3 a_fwdVector;
attribute vec2 a_circleFactors;
varying vec3 v_ecPosition;
varying vec2 v_texCoord;
varying vec2 v_circleFactors;

void main()
{
    vec4 ecVertex = rvku_modelViewMatrix*rvka_vertex;
    vec3 fwd = rvku_normalMatrix*a_fwdVector;
    vec3 side = normalize(cross(fwd, ecVertex.xyz));
    ecVertex.xyz += u_lineRadius*(a_circleFactors.x*side + a_circleFactors.y*fwd);

    v_ecPosition = ecVertex.xyz;
    v_texCoord = rvka_texCoord;
    v_circleFactors = a_circleFactors;
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(ecVertex);
#endif
    gl_Position = rvku_projectionMatrix*ecVertex;
}
)GLSL",

// vs_ParticleTraceComets
R"GLSL(// Trace segments widened into camera-facing comets with a per-vertex alpha.
uniform mat4 rvku_projectionMatrix;
uniform mat4 rvku_modelViewMatrix;
uniform mat3 rvku_normalMatrix;
uniform float u_lineRadius;
attribute vec4 rvka_vertex;
attribute vec2 rvka_texCoord;
attribute vec3 a_fwdVector;
attribute vec2 a_circleFactors;
attribute float a_alpha;
varying vec3 v_ecPosition;
varying vec2 v_texCoord;
varying vec2 v_circleFactors;
varying float v_alpha;

void main()
{
    vec4 ecVertex = rvku_modelViewMatrix*rvka_vertex;
    vec3 fwd = rvku_normalMatrix*a_fwdVector;
    vec3 side = normalize(cross(fwd, ecVertex.xyz));
    ecVertex.xyz += u_lineRadius*(a_circleFactors.x*side + a_circleFactors.y*fwd);

    v_ecPosition = ecVertex.xyz;
    v_texCoord = rvka_texCoord;
    v_circleFactors = a_circleFactors;
    v_alpha = a_alpha;
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(ecVertex);
#endif
    gl_Position = rvku_projectionMatrix*ecVertex;
}
)GLSL",

// vs_FixedPixelSize
R"GLSL(// As the vector drawer, scaled so that one model unit is one pixel.
uniform mat4 rvku_modelViewProjectionMatrix;
uniform mat4 rvku_modelViewMatrix;
uniform mat3 rvku_normalMatrix;
uniform float rvku_pixelHeightAtUnitDistance;
uniform mat4 u_transformationMatrix;
attribute vec4 rvka_vertex;
attribute vec3 rvka_normal;
varying float v_diffuse;

void main()
{
    float w = (rvku_modelViewProjectionMatrix*u_transformationMatrix*vec4(0.0, 0.0, 0.0, 1.0)).w;
    float scale = rvku_pixelHeightAtUnitDistance*w;
    vec4 vertex = vec4(rvka_vertex.xyz*scale, rvka_vertex.w);

    vec3 normal = normalize(rvku_normalMatrix*mat3(u_transformationMatrix)*rvka_normal);
    v_diffuse = abs(normal.z);
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(rvku_modelViewMatrix*u_transformationMatrix*vertex);
#endif
    gl_Position = rvku_modelViewProjectionMatrix*u_transformationMatrix*vertex;
}
)GLSL",

// vs_Standard_WorldPos
R"GLSL(uniform mat4 rvku_modelViewProjectionMatrix;
uniform mat4 rvku_modelViewMatrix;
uniform mat3 rvku_normalMatrix;
attribute vec4 rvka_vertex;
attribute vec3 rvka_normal;
attribute vec2 rvka_texCoord;
varying vec3 v_ecPosition;
)GLSL" RVK_GLSL_FLAT_NORMAL_OUT R"GLSL(varying vec2 v_texCoord;
varying vec2 v_worldPos2d;

void main()
{
#ifdef RVK_CALC_SHADOW_COORD_IMPL
    calcShadowCoord();
#endif
    vec4 ecPosition = rvku_modelViewMatrix*rvka_vertex;
    v_ecPosition = ecPosition.xyz;
    v_ecNormal = rvku_normalMatrix*rvka_normal;
    v_texCoord = rvka_texCoord;
    v_worldPos2d = rvka_vertex.xy;
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(ecPosition);
#endif
    gl_Position = rvku_modelViewProjectionMatrix*rvka_vertex;
}
)GLSL",

// vs_Standard_ModeShape
R"GLSL(// Animates a mode shape between the undisplaced and the displaced geometry.
uniform mat4 rvku_modelViewProjectionMatrix;
uniform mat4 rvku_modelViewMatrix;
uniform mat3 rvku_normalMatrix;
uniform float u_modeShapeFactor;
uniform float u_modeShapeFactorScalar;
uniform vec2 u_modeShapeZeroTextureCoord;
attribute vec4 rvka_vertex;
attribute vec3 rvka_normal;
attribute vec2 rvka_texCoord;
attribute vec4 a_undispVertex;
attribute vec3 a_undispNormal;
varying vec3 v_ecPosition;
)GLSL" RVK_GLSL_FLAT_NORMAL_OUT R"GLSL(varying vec2 v_texCoord;

void main()
{
#ifdef RVK_CALC_SHADOW_COORD_IMPL
    calcShadowCoord();
#endif
    vec4 vertex = a_undispVertex + (rvka_vertex - a_undispVertex)*u_modeShapeFactor;
    vec3 normal = a_undispNormal + (rvka_normal - a_undispNormal)*u_modeShapeFactor;

    vec4 ecPosition = rvku_modelViewMatrix*vertex;
    v_ecPosition = ecPosition.xyz;
    v_ecNormal = rvku_normalMatrix*normal;
    vec2 zeroCoord = u_modeShapeZeroTextureCoord;
    v_texCoord = vec2(zeroCoord.x + (rvka_texCoord.x - zeroCoord.x)*u_modeShapeFactorScalar, rvka_texCoord.y);
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(ecPosition);
#endif
    gl_Position = rvku_modelViewProjectionMatrix*vertex;
}
)GLSL",

// vs_Standard_NoTexture_ModeShape
R"GLSL(// Animates a mode shape between the undisplaced and the displaced geometry.
uniform mat4 rvku_modelViewProjectionMatrix;
uniform mat4 rvku_modelViewMatrix;
uniform mat3 rvku_normalMatrix;
uniform float u_modeShapeFactor;
attribute vec4 rvka_vertex;
attribute vec3 rvka_normal;
attribute vec4 a_undispVertex;
attribute vec3 a_undispNormal;
varying vec3 v_ecPosition;
)GLSL" RVK_GLSL_FLAT_NORMAL_OUT R"GLSL(
void main()
{
#ifdef RVK_CALC_SHADOW_COORD_IMPL
    calcShadowCoord();
#endif
    vec4 vertex = a_undispVertex + (rvka_vertex - a_undispVertex)*u_modeShapeFactor;
    vec3 normal = a_undispNormal + (rvka_normal - a_undispNormal)*u_modeShapeFactor;

    vec4 ecPosition = rvku_modelViewMatrix*vertex;
    v_ecPosition = ecPosition.xyz;
    v_ecNormal = rvku_normalMatrix*normal;
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(ecPosition);
#endif
    gl_Position = rvku_modelViewProjectionMatrix*vertex;
}
)GLSL",

// vs_EnvironmentMapping_ModeShape
R"GLSL(// Animates a mode shape between the undisplaced and the displaced geometry.
uniform mat4 rvku_modelViewProjectionMatrix;
uniform mat4 rvku_modelViewMatrix;
uniform mat3 rvku_normalMatrix;
uniform float u_modeShapeFactor;
attribute vec4 rvka_vertex;
attribute vec3 rvka_normal;
attribute vec4 a_undispVertex;
attribute vec3 a_undispNormal;
varying vec3 v_ecPosition;
)GLSL" RVK_GLSL_FLAT_NORMAL_OUT R"GLSL(varying vec2 v_texCoord;

void main()
{
#ifdef RVK_CALC_SHADOW_COORD_IMPL
    calcShadowCoord();
#endif
    vec4 vertex = a_undispVertex + (rvka_vertex - a_undispVertex)*u_modeShapeFactor;
    vec3 normal = a_undispNormal + (rvka_normal - a_undispNormal)*u_modeShapeFactor;

    vec4 ecPosition = rvku_modelViewMatrix*vertex;
    v_ecPosition = ecPosition.xyz;
    v_ecNormal = rvku_normalMatrix*normal;

)GLSL" RVK_GLSL_SPHERE_MAP_COORDS R"GLSL(
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(ecPosition);
#endif
    gl_Position = rvku_modelViewProjectionMatrix*vertex;
}
)GLSL",

// vs_Minimal_ModeShape
R"GLSL(// Animates a mode shape between the undisplaced and the displaced geometry.
uniform mat4 rvku_modelViewProjectionMatrix;
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
uniform mat4 rvku_modelViewMatrix;
#endif
uniform float u_modeShapeFactor;
attribute vec4 rvka_vertex;
attribute vec4 a_undispVertex;

void main()
{
    vec4 vertex = a_undispVertex + (rvka_vertex - a_undispVertex)*u_modeShapeFactor;
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(rvku_modelViewMatrix*vertex);
#endif
#ifdef RVK_GLSL_OPENGL_ES
    gl_PointSize = 1.0;
#endif
    gl_Position = rvku_modelViewProjectionMatrix*vertex;
}
)GLSL",

// vs_MinimalTexture_ModeShape
R"GLSL(// Animates a mode shape between the undisplaced and the displaced geometry.
uniform mat4 rvku_modelViewProjectionMatrix;
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
uniform mat4 rvku_modelViewMatrix;
#endif
uniform float u_modeShapeFactor;
uniform float u_modeShapeFactorScalar;
uniform vec2 u_modeShapeZeroTextureCoord;
attribute vec4 rvka_vertex;
attribute vec2 rvka_texCoord;
attribute vec4 a_undispVertex;
varying vec2 v_texCoord;

void main()
{
    vec4 vertex = a_undispVertex + (rvka_vertex - a_undispVertex)*u_modeShapeFactor;
    vec2 zeroCoord = u_modeShapeZeroTextureCoord;
    v_texCoord = vec2(zeroCoord.x + (rvka_texCoord.x - zeroCoord.x)*u_modeShapeFactorScalar, rvka_texCoord.y);
#ifdef RVK_CALC_CLIP_DISTANCES_IMPL
    calcClipDistances(rvku_modelViewMatrix*vertex);
#endif
#ifdef RVK_GLSL_OPENGL_ES
    gl_PointSize = 1.0;
#endif
    gl_Position = rvku_modelViewProjectionMatrix*vertex;
}
)GLSL",

// fs_Standard
R"GLSL(void main()
{
#ifdef RVK_CHECK_DISCARD_FRAGMENT_IMPL
    checkDiscardFragment();
#endif
    gl_FragColor = lightFragment(srcFragment(), 1.0);
}
)GLSL",

// fs_Shadow_v33
R"GLSL(#version 330
uniform sampler2DShadow u_shadowMap;
in vec4 v_shadowCoord;
out vec4 o_fragColor;

void main()
{
    vec4 shadowCoord = v_shadowCoord;
    shadowCoord.z -= 0.0005;

    float shadowFactor = 1.0;
    vec2 mapCoord = shadowCoord.xy/shadowCoord.w;
    if (mapCoord.x >= 0.0 && mapCoord.x <= 1.0 && mapCoord.y >= 0.0 && mapCoord.y <= 1.0)
    {
        // 3x3 percentage-closer filter.
        float sum = 0.0;
        sum += textureProjOffset(u_shadowMap, shadowCoord, ivec2(-1, -1));
        sum += textureProjOffset(u_shadowMap, shadowCoord, ivec2(-1, 0));
        sum += textureProjOffset(u_shadowMap, shadowCoord, ivec2(-1, 1));
        sum += textureProjOffset(u_shadowMap, shadowCoord, ivec2(0, -1));
        sum += textureProjOffset(u_shadowMap, shadowCoord, ivec2(0, 0));
        sum += textureProjOffset(u_shadowMap, shadowCoord, ivec2(0, 1));
        sum += textureProjOffset(u_shadowMap, shadowCoord, ivec2(1, -1));
        sum += textureProjOffset(u_shadowMap, shadowCoord, ivec2(1, 0));
        sum += textureProjOffset(u_shadowMap, shadowCoord, ivec2(1, 1));
        shadowFactor = sum*0.111111;
    }

    o_fragColor = lightFragment(srcFragment(), shadowFactor);
}
)GLSL",

// fs_Unlit
R"GLSL(void main()
{
#ifdef RVK_CHECK_DISCARD_FRAGMENT_IMPL
    checkDiscardFragment();
#endif
    gl_FragColor = srcFragment();
}
)GLSL",

// fs_Void
R"GLSL(// Depth-only passes.
void main()
{
}
)GLSL",

// fs_FixedColorMagenta
R"GLSL(// For debugging.
void main()
{
    gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);
}
)GLSL",

// fs_Text
R"GLSL(// Glyph atlas: the colour from u_color, the coverage from the texture's alpha.
uniform sampler2D u_texture2D;
uniform vec3 u_color;
varying vec2 v_texCoord;

void main()
{
#ifdef RVK_CHECK_DISCARD_FRAGMENT_IMPL
    checkDiscardFragment();
#endif
    gl_FragColor = vec4(u_color, texture2D(u_texture2D, v_texCoord).a);
}
)GLSL",

// fs_VectorDrawer
R"GLSL(uniform vec3 u_color;
varying float v_diffuse;

void main()
{
#ifdef RVK_CHECK_DISCARD_FRAGMENT_IMPL
    checkDiscardFragment();
#endif
    gl_FragColor = vec4(u_color*v_diffuse, 1.0);
}
)GLSL",

// fs_UnlitInstancedDrawer
R"GLSL(uniform vec3 u_color;

void main()
{
#ifdef RVK_CHECK_DISCARD_FRAGMENT_IMPL
    checkDiscardFragment();
#endif
    gl_FragColor = vec4(u_color, 1.0);
}
)GLSL",

// fs_CenterLitSpherePoints
R"GLSL(// Point sprites drawn as spheres lit from the eye.
void main()
{
#ifdef RVK_CHECK_DISCARD_FRAGMENT_IMPL
    checkDiscardFragment();
#endif
    vec3 N;
    N.xy = gl_PointCoord*vec2(2.0, -2.0) + vec2(-1.0, 1.0);
    float mag = dot(N.xy, N.xy);
    if (mag > 1.0) discard;
    N.z = sqrt(1.0 - mag);

    float diffuse = max(0.0, dot(vec3(0.0, 0.0, 1.0), N));
    vec4 color = srcFragment();
    gl_FragColor = vec4(color.rgb*diffuse, color.a);
}
)GLSL",

// fs_ParticleTraceArrows
R"GLSL(varying vec2 v_circleFactors;

void main()
{
#ifdef RVK_CHECK_DISCARD_FRAGMENT_IMPL
    checkDiscardFragment();
#endif
    vec3 N;
    N.xy = v_circleFactors;
    float sum = abs(N.x) + abs(N.y);
    if (sum > 1.0) discard;

    // The tail is half as wide as the triangular head.
    if (N.y < 0.0001)
    {
        if (abs(N.x) > 0.5) discard;
        N.x *= 2.0;
        sum = abs(N.x) + abs(N.y);
    }
    N.z = sqrt(1.0 - sum);

    gl_FragColor = vec4(srcFragment().rgb*max(0.0, N.z), 1.0);
}
)GLSL",

// fs_ParticleTraceComets
R"GLSL(varying vec2 v_circleFactors;
varying float v_alpha;

void main()
{
#ifdef RVK_CHECK_DISCARD_FRAGMENT_IMPL
    checkDiscardFragment();
#endif
    vec3 N;
    N.xy = v_circleFactors;
    float mag = dot(N.xy, N.xy);
    if (mag > 1.0) discard;
    N.z = sqrt(1.0 - mag);

    gl_FragColor = vec4(srcFragment().rgb*max(0.0, N.z), v_alpha);
}
)GLSL",

// fs_GradientTopBottom
R"GLSL(uniform vec4 u_topColor;
uniform vec4 u_bottomColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = u_bottomColor + (u_topColor - u_bottomColor)*v_texCoord.y;
}
)GLSL",

// fs_GradientTopMiddleBottom
R"GLSL(uniform vec4 u_topColor;
uniform vec4 u_middleColor;
uniform vec4 u_bottomColor;
varying vec2 v_texCoord;

void main()
{
    float y = v_texCoord.y;
    if (y > 0.5)
    {
        gl_FragColor = u_middleColor + (u_topColor - u_middleColor)*(2.0*(y - 0.5));
    }
    else
    {
        gl_FragColor = u_bottomColor + (u_middleColor - u_bottomColor)*(2.0*y);
    }
}
)GLSL",

// fs_HighlightStencilBlur_v33
R"GLSL(#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect u_texture2DRect;

// The sample of greatest alpha in the 5x5 neighbourhood; the first maximum in row order wins.
void main()
{
    vec4 maxSample = vec4(0.0, 0.0, 0.0, 0.0);
    for (int y = -2; y <= 2; y++)
    {
        for (int x = -2; x <= 2; x++)
        {
            vec4 s = texture2DRect(u_texture2DRect, gl_FragCoord.xy + vec2(float(x), float(y)));
            if (s.a > maxSample.a) maxSample = s;
        }
    }
    gl_FragData[0] = maxSample;
}
)GLSL",

// fs_HighlightStencilDraw
R"GLSL(uniform vec4 u_color;

void main()
{
    gl_FragData[0] = u_color;
}
)GLSL",

// fs_HighlightStencilMix_v33
R"GLSL(#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect u_texture2DRect;

void main()
{
    vec4 color = texture2DRect(u_texture2DRect, gl_FragCoord.xy);
    if (color.a == 0.0) discard;
    gl_FragColor = color;
}
)GLSL",

// fs_GaussianBlur
R"GLSL(// Separable Gaussian blur. The caller defines VERTICAL_BLUR or HORIZONTAL_BLUR, KERNEL_SIZE
// and, for a rectangle texture sampled at the fragment, USE_TEXTURE_RECT.
#ifdef USE_TEXTURE_RECT
#extension GL_ARB_texture_rectangle : enable
#endif
uniform float u_sigma;
#ifdef USE_TEXTURE_RECT
uniform sampler2DRect u_blurSampler;
#else
uniform sampler2D u_blurSampler;
uniform float u_blurSize;
varying vec2 v_texCoord;
#endif

#if defined(VERTICAL_BLUR)
const vec2 blurMultiplyVec = vec2(0.0, 1.0);
#else
const vec2 blurMultiplyVec = vec2(1.0, 0.0);
#endif
const float numBlurPixelsPerSide = float((KERNEL_SIZE - 1)/2);
const float pi = 3.14159265;

#ifdef USE_TEXTURE_RECT
vec4 blurSample(float offset)
{
    return texture2DRect(u_blurSampler, gl_FragCoord.xy + offset*blurMultiplyVec);
}
#else
vec4 blurSample(float offset)
{
    return texture2D(u_blurSampler, v_texCoord + offset*u_blurSize*blurMultiplyVec);
}
#endif

void main()
{
    // Weights computed incrementally.
    vec3 incrementalGaussian;
    incrementalGaussian.x = 1.0/(sqrt(2.0*pi)*u_sigma);
    incrementalGaussian.y = exp(-0.5/(u_sigma*u_sigma));
    incrementalGaussian.z = incrementalGaussian.y*incrementalGaussian.y;

    vec4 avgValue = blurSample(0.0)*incrementalGaussian.x;
    float coefficientSum = incrementalGaussian.x;
    incrementalGaussian.xy *= incrementalGaussian.yz;

    for (float i = 1.0; i <= numBlurPixelsPerSide; i++)
    {
        avgValue += blurSample(-i)*incrementalGaussian.x;
        avgValue += blurSample(i)*incrementalGaussian.x;
        coefficientSum += 2.0*incrementalGaussian.x;
        incrementalGaussian.xy *= incrementalGaussian.yz;
    }

    gl_FragColor = avgValue/coefficientSum;
}
)GLSL",

// fs_HighlightMix
R"GLSL(uniform vec3 u_highlightColor;
uniform sampler2D u_texture2D;
varying vec2 v_texCoord;

void main()
{
    float a = texture2D(u_texture2D, v_texCoord).a;
    float s = step(a, 0.5);
    float alpha = s*a*2.0 + (1.0 - s)*(1.0 - a)*4.0;
    gl_FragColor = vec4(u_highlightColor, alpha);
}
)GLSL",

// fs_DepthPeeling_Init
R"GLSL(// Dual depth peeling: the first depth bounds.
void main()
{
#ifdef RVK_CHECK_DISCARD_FRAGMENT_IMPL
    checkDiscardFragment();
#endif
    gl_FragColor = vec4(-gl_FragCoord.z, gl_FragCoord.z, 0.0, 0.0);
}
)GLSL",

// fs_DepthPeeling_Peel_v33
R"GLSL(#version 140
#if __VERSION__ < 140
#extension GL_ARB_texture_rectangle : enable
#endif
uniform sampler2DRect DepthBlenderTex;
uniform sampler2DRect FrontBlenderTex;
uniform sampler2DRect SolidDepthTex;

#define MAX_DEPTH 1.0

// Dual depth peeling: shades the fragments on either peel boundary, passes inner ones on as
// new depth bounds.
void main()
{
#ifdef RVK_CHECK_DISCARD_FRAGMENT_IMPL
    checkDiscardFragment();
#endif
    float fragDepth = gl_FragCoord.z;
    vec2 depthBlender = texture(DepthBlenderTex, gl_FragCoord.xy).xy;
    vec4 forwardTemp = texture(FrontBlenderTex, gl_FragCoord.xy);
    float solidDepth = texture(SolidDepthTex, gl_FragCoord.xy).r;

    gl_FragData[0] = vec4(depthBlender, 0.0, 0.0);
    gl_FragData[1] = forwardTemp;
    gl_FragData[2] = vec4(0.0);

    float nearestDepth = -depthBlender.x;
    float farthestDepth = depthBlender.y;
    float alphaMultiplier = 1.0 - forwardTemp.w;

    if (fragDepth < nearestDepth || fragDepth > farthestDepth || fragDepth > solidDepth)
    {
        gl_FragData[0].xy = vec2(-MAX_DEPTH);
        return;
    }

    if (fragDepth > nearestDepth && fragDepth < farthestDepth)
    {
        gl_FragData[0].xy = vec2(-fragDepth, fragDepth);
        return;
    }

    gl_FragData[0].xy = vec2(-MAX_DEPTH);
    vec4 color = lightFragment(srcFragment(), 1.0);
    if (fragDepth == nearestDepth)
    {
        gl_FragData[1].xyz += color.rgb*color.a*alphaMultiplier;
        gl_FragData[1].w = 1.0 - alphaMultiplier*(1.0 - color.a);
    }
    else
    {
        gl_FragData[2] += color;
    }
}
)GLSL",

// fs_DepthPeeling_Blend_v33
R"GLSL(#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect TempTex;

void main()
{
    vec4 color = texture2DRect(TempTex, gl_FragCoord.xy);
    if (color.a == 0.0) discard;
    gl_FragColor = color;
}
)GLSL",

// fs_DepthPeeling_Final_v33
R"GLSL(#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect FrontBlenderTex;
uniform sampler2DRect BackBlenderTex;

void main()
{
    vec4 frontColor = texture2DRect(FrontBlenderTex, gl_FragCoord.xy);
    vec3 backColor = texture2DRect(BackBlenderTex, gl_FragCoord.xy).rgb;
    gl_FragColor.rgb = frontColor.rgb + backColor*(1.0 - frontColor.a);
    gl_FragColor.a = 1.0;
}
)GLSL",

// fs_DepthPeelingFront_Init
R"GLSL(#version 140
#if __VERSION__ < 140
#extension GL_ARB_texture_rectangle : enable
#endif
uniform sampler2DRect SolidDepthTex;

// Front-to-back peeling: the first layer, in front of the opaque geometry.
void main()
{
    float solidDepth = texture(SolidDepthTex, gl_FragCoord.xy).r;
    if (gl_FragCoord.z > solidDepth) discard;

    vec4 color = lightFragment(srcFragment(), 1.0);
    gl_FragColor = vec4(color.rgb*color.a, 1.0 - color.a);
}
)GLSL",

// fs_DepthPeelingFront_Peel_v33
R"GLSL(#version 140
#if __VERSION__ < 140
#extension GL_ARB_texture_rectangle : enable
#endif
uniform sampler2DRect DepthTex;
uniform sampler2DRect SolidDepthTex;

// Front-to-back peeling: the next layer behind the previous one.
void main()
{
#ifdef RVK_CHECK_DISCARD_FRAGMENT_IMPL
    checkDiscardFragment();
#endif
    float solidDepth = texture(SolidDepthTex, gl_FragCoord.xy).r;
    if (gl_FragCoord.z > solidDepth) discard;

    float frontDepth = texture(DepthTex, gl_FragCoord.xy).r;
    if (gl_FragCoord.z <= frontDepth) discard;

    vec4 color = lightFragment(srcFragment(), 1.0);
    gl_FragColor = vec4(color.rgb*color.a, color.a);
}
)GLSL",

// fs_DepthPeelingFront_Blend_v33
R"GLSL(#version 130
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect TempTex;

void main()
{
    gl_FragColor = texture2DRect(TempTex, gl_FragCoord.xy);
}
)GLSL",

// fs_DepthPeelingFront_Final_v33
R"GLSL(#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect ColorTex;
uniform sampler2DRect BackgroundAndOpaqueTex;

void main()
{
    vec4 frontColor = texture2DRect(ColorTex, gl_FragCoord.xy);
    vec3 backColor = texture2DRect(BackgroundAndOpaqueTex, gl_FragCoord.xy).rgb;
    gl_FragColor.rgb = frontColor.rgb + backColor*frontColor.a;
    gl_FragColor.a = 1.0;
}
)GLSL",

// fs_TransparentWeightedAverage_Init_v33
R"GLSL(// Weighted-average transparency: colour sums to buffer 0, the fragment count to buffer 1.
void main()
{
#ifdef RVK_CHECK_DISCARD_FRAGMENT_IMPL
    checkDiscardFragment();
#endif
    vec4 color = lightFragment(srcFragment(), 1.0);
    gl_FragData[0] = vec4(color.rgb*color.a, color.a);
    gl_FragData[1] = vec4(1.0);
}
)GLSL",

// fs_TransparentWeightedAverage_Final_v33
R"GLSL(#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect ColorTex0;
uniform sampler2DRect ColorTex1;
uniform sampler2DRect ColorTex2;

void main()
{
    vec4 sumColor = texture2DRect(ColorTex0, gl_FragCoord.xy);
    float n = texture2DRect(ColorTex1, gl_FragCoord.xy).r;
    vec4 backgroundColor = texture2DRect(ColorTex2, gl_FragCoord.xy);

)GLSL" RVK_GLSL_WEIGHTED_AVERAGE_COMPOSE R"GLSL(}
)GLSL",

// fs_TransparentWeightedAverage_Final_Multisample_v33
R"GLSL(#version 330
uniform sampler2DMS ColorTex0;
uniform sampler2DMS ColorTex1;
uniform sampler2DMS ColorTex2;
uniform int u_numSamples;

vec4 averageOfSamples(sampler2DMS tex, ivec2 texel)
{
    vec4 sum = vec4(0.0);
    for (int i = 0; i < u_numSamples; i++)
    {
        sum += texelFetch(tex, texel, i);
    }
    return sum/float(u_numSamples);
}

void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    vec4 sumColor = averageOfSamples(ColorTex0, texel);
    float n = averageOfSamples(ColorTex1, texel).r;
    vec4 backgroundColor = averageOfSamples(ColorTex2, texel);

)GLSL" RVK_GLSL_WEIGHTED_AVERAGE_COMPOSE R"GLSL(}
)GLSL",

// gs_PassThroughTriangle_v33
R"GLSL(#version 330
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

void main()
{
    gl_Position = vec4(0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < gl_in.length(); i++)
    {
        gl_Position = gl_in[i].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
)GLSL"};

}  // namespace

// Copies the table text into rawSource as it stands, without a version line for those snippets
// that do not carry their own. Shared pieces such as the normal declarations are already part of
// it, because adjacent string literals are joined when the program is compiled. Use shaderSource
// to get text that is ready for the generator.
bool ShaderSourceRepository::rawShaderSource(ShaderIdent ident, CharArray* rawSource)
{
    // Converted to a signed number so that the lower bound is a real test, whatever integer type
    // the compiler chose for the enumeration.
    const int index = static_cast<int>(ident);
    // SHADER_IDENT_COUNT is the number of entries and not a snippet, so it is refused along with
    // anything above it.
    if (index < 0 || index >= SHADER_IDENT_COUNT) RVK_FAIL_MSG("Unhandled shader source ident");
    *rawSource = CharArray(SOURCES[index]);
    // The one return value of this method; a bad identifier is dealt with by the failure macro
    // above and not by returning false.
    return true;
}

// Puts the version line in front of the snippet, by three cases: an OpenGL ES context gets version
// 100 and a default precision, a desktop text that opens with a directive stays as it is, and
// other desktop texts get version 120. The generator later reads these first lines, takes the
// highest number for the vertex and fragment stages and removes the lines themselves. So the
// number given here is a minimum the snippet asks for, and it may end up compiled as a higher
// version.
String ShaderSourceRepository::shaderSource(ShaderIdent ident, const OpenGLCapabilities& caps)
{
    CharArray rawSource;
    // An empty text is returned without a version line. The size test also has to come before the
    // first character is examined further down.
    if (!rawShaderSource(ident, &rawSource) || rawSource.size() == 0) return String();

    const String text(rawSource.ptr());
    // Applied whatever the text opens with, so a snippet that begins with "#version 330" then has
    // two version lines. The generator reads 100 from the first and drops both when it joins the
    // stage. The precision line is there because fragment shaders in this language version have no
    // default precision for float. It is repeated with each snippet of a stage, which GLSL allows.
    if (caps.isOpenGLES()) return String("#version 100\nprecision highp float;\n") + text;
    // The first character alone decides. src_Color opens with "uniform" and gets version 120, as
    // does fs_GaussianBlur, which opens with a comment. A snippet that needs a higher version must
    // therefore have its directive as the very first thing in the text; after a leading comment or
    // blank line, 120 would be put in front, the generator would read that number, and the
    // snippet's own version line would be dropped.
    if (rawSource[0] != '#') return String("#version 120\n") + text;
    // Reached by two kinds of text. src_TextureMultiSample begins with "#version 330" and brings
    // its own number. fs_DepthPeeling_Final_v33 begins with an extension line and names no
    // version, so it counts as 0 and follows the rest of the program: joined with
    // vs_FullScreenQuad, which gets 120, both stages become 120.
    return text;
}

// Gives the snippet's name for labels, such as the "File:" line in the joined source. The pointer
// refers to a string literal, so it stays valid for the life of the program and must not be freed.
const char* ShaderSourceRepository::shaderIdentString(ShaderIdent ident)
{
    const int index = static_cast<int>(ident);
    // The same bounds as in rawShaderSource, because IDENT_NAMES has the same number of entries as
    // SOURCES.
    if (index < 0 || index >= SHADER_IDENT_COUNT) RVK_FAIL_MSG("Unhandled shader ident");
    return IDENT_NAMES[index];
}

}  // namespace rvk
