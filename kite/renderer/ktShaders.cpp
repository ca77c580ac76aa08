/*
 * Holds the GLSL texts of the built-in programs as string constants and publishes them through the
 * pointers at the end. A program joins one vertex and one fragment text, and data passes between
 * the two only through varyings, so both must declare these with the same names and types. The
 * texts stay private to the unnamed namespace, which lets one text stand behind several public
 * names. Most are plain literals, but the two lit mesh fragment texts are joined from a common
 * lighting part and a short main() during static initialisation. The lit texts also depend on the
 * MAX_..._LIGHT_NUM macros, which must have equal values in both stages because they size varying
 * arrays. No GL call is made here.
 */
#include "renderer/ktShaders.h"

#include <string>

namespace kite {

namespace {

// ---------------------------------------------------------------------------
// Sprites and labels: position, texture coordinate and vertex colour.

const char s_positionTextureColorVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Vertices already in eye space: only the projection applies.
const char s_positionTextureColorNoMVPVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_Position = KT_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Works behind either vertex text above, since both write these two varyings. The product covers
// all four channels: a texel alpha of 0.5 under a vertex alpha of 0.5 gives 0.25. If both colours
// are premultiplied, the result is premultiplied too.
const char s_positionTextureColorFrag[] = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(KT_Texture0, v_texCoord);
}
)";

// Texels whose alpha does not pass the threshold leave no fragment.
const char s_positionTextureColorAlphaTestFrag[] = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform float KT_alpha_value;

void main()
{
    vec4 texel = texture2D(KT_Texture0, v_texCoord);
    if (texel.a <= KT_alpha_value)
        discard;
    gl_FragColor = texel * v_fragmentColor;
}
)";

// Alpha-only textures: the colour comes from the vertex, the alpha from both.
const char s_positionTextureA8ColorFrag[] = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb,
                        v_fragmentColor.a * texture2D(KT_Texture0, v_texCoord).a);
}
)";

// Luminance of the texel (Rec. 709 weights); the vertex colour is ignored.
const char s_positionTextureGrayScaleFrag[] = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texel = texture2D(KT_Texture0, v_texCoord);
    float grey = dot(texel.rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(grey, grey, grey, texel.a);
}
)";

// ---------------------------------------------------------------------------
// Colour only.

const char s_positionColorVert[] = R"(
attribute vec4 a_position;
attribute vec4 a_color;

varying vec4 v_fragmentColor;

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Points whose size travels in the x of the texture coordinate.
const char s_positionColorTextureAsPointsizeVert[] = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

varying vec4 v_fragmentColor;

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = a_color;
}
)";

// Reads nothing but v_fragmentColor, so it fits each vertex text of this section, whether the
// colour came from an attribute or from a uniform. With per-vertex colours the value arrives
// interpolated across the primitive.
const char s_positionColorFrag[] = R"(
varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// One colour and point size for the whole draw.
const char s_positionUColorVert[] = R"(
attribute vec4 a_position;

uniform vec4 u_color;
uniform float u_pointSize;

varying vec4 v_fragmentColor;

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// ---------------------------------------------------------------------------
// Texture only, and texture with a uniform colour.

const char s_positionTextureVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 v_texCoord;

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// The texel goes out unchanged, alpha included. There is no tint or fade here, so a draw that
// needs one has to use the variant with u_color below or the texts with a vertex colour.
const char s_positionTextureFrag[] = R"(
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(KT_Texture0, v_texCoord);
}
)";

// The colour is applied here and not in the vertex stage, which lets the plain texture vertex text
// serve this program as well. GL starts uniforms at zero, so until u_color is set the output is
// (0, 0, 0, 0).
const char s_positionTextureUColorFrag[] = R"(
uniform vec4 u_color;

varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(KT_Texture0, v_texCoord) * u_color;
}
)";

// ---------------------------------------------------------------------------
// Anti-aliased lines: the texture coordinate measures the distance from the
// line's centre; outside the unit circle the fragment is transparent.

const char s_positionColorLengthTextureVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

varying vec4 v_color;
varying vec2 v_texcoord;

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = KT_MVPMatrix * a_position;
}
)";

// step(0.0, x) is 0 for negative x and 1 otherwise, so the cut is hard and the circle itself still
// counts as inside. A coordinate of (0.6, 0.6) has length 0.85 and keeps the colour; (0.8, 0.8)
// has length 1.13 and gives zero in all four channels, which is fully transparent for a
// premultiplied colour. Nothing is discarded, so the transparent fragments still reach the depth
// and blend stages. The varyings are spelled v_color and v_texcoord, so this text does not link
// with the sprite vertex texts.
const char s_positionColorLengthTextureFrag[] = R"(
varying vec4 v_color;
varying vec2 v_texcoord;

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// ---------------------------------------------------------------------------
// Labels.

const char s_labelNormalFrag[] = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor *
        vec4(u_textColor.rgb, u_textColor.a * texture2D(KT_Texture0, v_texCoord).a);
}
)";

// The texel's alpha is the glyph, its red channel the outline around it.
const char s_labelOutlineFrag[] = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform vec4 u_textColor;
uniform vec4 u_effectColor;

void main()
{
    vec4 texel = texture2D(KT_Texture0, v_texCoord);
    float glyph = texel.a;
    float outline = texel.r;
    if (outline == 0.0)
        discard;
    vec4 color = u_textColor * glyph + u_effectColor * (1.0 - glyph);
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(glyph, outline) * color.a);
}
)";

// Distance field in the texel's alpha: 0.5 is the glyph's edge.
const char s_labelDistanceFieldNormalFrag[] = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform vec4 u_textColor;

void main()
{
    float distance = texture2D(KT_Texture0, v_texCoord).a;
    const float edgeWidth = 0.04;
    float alpha = smoothstep(0.5 - edgeWidth, 0.5 + edgeWidth, distance) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// The same edge, with the effect colour glowing outside the glyph.
const char s_labelDistanceFieldGlowFrag[] = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform vec4 u_textColor;
uniform vec4 u_effectColor;

void main()
{
    float distance = texture2D(KT_Texture0, v_texCoord).a;
    const float edgeWidth = 0.04;
    float edge = smoothstep(0.5 - edgeWidth, 0.5 + edgeWidth, distance);
    float glow = smoothstep(0.5, 1.0, sqrt(distance));
    vec4 color = mix(u_effectColor, u_textColor, edge);
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(edge, glow) * color.a);
}
)";

// ---------------------------------------------------------------------------
// 3D meshes. Texture coordinates come with v pointing down and are flipped.

const char s_3DPositionTexVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 v_texture_coord;

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    v_texture_coord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Skinning: up to four joints per vertex, each an affine 3 x 4 matrix given
// as three rows in the palette (joint index x 3). Joints after the first
// count only while their weights stay positive.
const char s_3DSkinPositionTexVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 v_texture_coord;

const int SKINNING_JOINT_COUNT = 60;

attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;

uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

void addJoint(float joint, float weight, inout vec4 row0, inout vec4 row1, inout vec4 row2)
{
    int index = int(joint) * 3;
    row0 += u_matrixPalette[index] * weight;
    row1 += u_matrixPalette[index + 1] * weight;
    row2 += u_matrixPalette[index + 2] * weight;
}

void skinningRows(out vec4 row0, out vec4 row1, out vec4 row2)
{
    row0 = vec4(0.0);
    row1 = vec4(0.0);
    row2 = vec4(0.0);
    addJoint(a_blendIndex.x, a_blendWeight.x, row0, row1, row2);
    if (a_blendWeight.y > 0.0)
    {
        addJoint(a_blendIndex.y, a_blendWeight.y, row0, row1, row2);
        if (a_blendWeight.z > 0.0)
        {
            addJoint(a_blendIndex.z, a_blendWeight.z, row0, row1, row2);
            if (a_blendWeight.w > 0.0)
                addJoint(a_blendIndex.w, a_blendWeight.w, row0, row1, row2);
        }
    }
}

void main()
{
    vec4 row0, row1, row2;
    skinningRows(row0, row1, row2);
    vec4 position = vec4(dot(row0, a_position), dot(row1, a_position), dot(row2, a_position), a_position.w);
    gl_Position = KT_MVPMatrix * position;
    v_texture_coord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Takes no varying at all. The mesh vertex texts still write v_texture_coord, which GLSL allows to
// go unread, so static and skinned meshes can both use it.
const char s_3DColorFrag[] = R"(
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// The v coordinate was already flipped in the vertex stage; flipping it again here would turn the
// texture upside down.
const char s_3DColorTexFrag[] = R"(
varying vec2 v_texture_coord;

uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(KT_Texture0, v_texture_coord) * u_color;
}
)";

// Lit meshes. Everything is in eye space: the vertex stage hands the
// fragment stage the normal and the vectors from the vertex to the point
// and spot lights. The light counts come from the macros put in front.
const char s_3DPositionNormalTexVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

varying vec2 v_texture_coord;

varying vec3 v_normal;
#if (MAX_POINT_LIGHT_NUM > 0)
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif

#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
#endif

void passLightVectors(vec4 eyePosition, vec3 normal)
{
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - eyePosition.xyz;
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - eyePosition.xyz;
#endif
    v_normal = KT_NormalMatrix * normal;
}

void main()
{
    vec4 eyePosition = KT_MVMatrix * a_position;
    passLightVectors(eyePosition, a_normal);
    v_texture_coord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = KT_PMatrix * eyePosition;
}
)";

// The skinning part repeats the text of the unlit skinned shader and the lighting part that of the
// static lit one, so a change to either has to be made in both places. Position and normal use the
// same blended rows, but the normal goes in with w = 0, which drops the translation in the fourth
// column: a row (1, 0, 0, 5) moves x by 5 for a position with w = 1 and by nothing for a normal.
// Blending may change the normal's length; lightColor() normalises it later. The eye position is
// computed once and feeds both the light vectors and the projection.
const char s_3DSkinPositionNormalTexVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

varying vec2 v_texture_coord;

const int SKINNING_JOINT_COUNT = 60;

attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;

uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

void addJoint(float joint, float weight, inout vec4 row0, inout vec4 row1, inout vec4 row2)
{
    int index = int(joint) * 3;
    row0 += u_matrixPalette[index] * weight;
    row1 += u_matrixPalette[index + 1] * weight;
    row2 += u_matrixPalette[index + 2] * weight;
}

void skinningRows(out vec4 row0, out vec4 row1, out vec4 row2)
{
    row0 = vec4(0.0);
    row1 = vec4(0.0);
    row2 = vec4(0.0);
    addJoint(a_blendIndex.x, a_blendWeight.x, row0, row1, row2);
    if (a_blendWeight.y > 0.0)
    {
        addJoint(a_blendIndex.y, a_blendWeight.y, row0, row1, row2);
        if (a_blendWeight.z > 0.0)
        {
            addJoint(a_blendIndex.z, a_blendWeight.z, row0, row1, row2);
            if (a_blendWeight.w > 0.0)
                addJoint(a_blendIndex.w, a_blendWeight.w, row0, row1, row2);
        }
    }
}

varying vec3 v_normal;
#if (MAX_POINT_LIGHT_NUM > 0)
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif

#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
#endif

void passLightVectors(vec4 eyePosition, vec3 normal)
{
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - eyePosition.xyz;
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - eyePosition.xyz;
#endif
    v_normal = KT_NormalMatrix * normal;
}

void main()
{
    vec4 row0, row1, row2;
    skinningRows(row0, row1, row2);
    vec4 position = vec4(dot(row0, a_position), dot(row1, a_position), dot(row2, a_position), a_position.w);
    vec4 normal4 = vec4(a_normal, 0.0);
    vec3 normal = vec3(dot(row0, normal4), dot(row1, normal4), dot(row2, normal4));

    vec4 eyePosition = KT_MVMatrix * position;
    passLightVectors(eyePosition, normal);
    v_texture_coord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = KT_PMatrix * eyePosition;
}
)";

// Ambient colour plus the diffuse terms of every light. Point and spot
// lights fade with clamp(1 - d.d, 0, 1), d being the vertex-to-light vector
// times the inverse range; spot cones fade from the outer to the inner cosine.
// These inputs and lightColor() are shared by the lit fragment shaders.
const char s_lightColorFrag[] = R"(
varying vec3 v_normal;
#if (MAX_POINT_LIGHT_NUM > 0)
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif

#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
#endif
uniform vec3 u_AmbientLightSourceColor;

vec3 diffuse(vec3 normal, vec3 towardsLight, vec3 lightColor, float attenuation)
{
    return lightColor * max(dot(normal, towardsLight), 0.0) * attenuation;
}

vec4 lightColor()
{
    vec3 normal = normalize(v_normal);
    vec3 color = u_AmbientLightSourceColor;
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i)
    {
        vec3 direction = normalize(u_DirLightSourceDirection[i] * 2.0);
        color += diffuse(normal, -direction, u_DirLightSourceColor[i], 1.0);
    }
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
    {
        vec3 scaled = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        color += diffuse(normal, normalize(v_vertexToPointLightDirection[i]),
                         u_PointLightSourceColor[i], attenuation);
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
    {
        vec3 scaled = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        vec3 towardsLight = normalize(v_vertexToSpotLightDirection[i]);
        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);
        float cosine = dot(spotDirection, -towardsLight);
        attenuation *= smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i], cosine);
        color += diffuse(normal, towardsLight, u_SpotLightSourceColor[i], attenuation);
    }
#endif
    return vec4(color, 1.0);
}

)";

// The lighting part must come first, because GLSL needs lightColor() declared before main() calls
// it. It also brings v_normal and the light vectors, so only the vertex texts with normals can
// stand in front of this one. A point light of range 10 has an inverse range of 0.1: at distance 5
// the scaled vector has length 0.5 and the light keeps 1 - 0.25 = 0.75 of its strength, and from
// distance 10 on it adds nothing.
const std::string s_3DColorNormalFrag = std::string(s_lightColorFrag) + R"(
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color * lightColor();
}
)";

// lightColor() returns alpha 1.0, so lighting changes only rgb and the transparency comes from the
// texel and u_color. The light sum is not clamped here: a texel of 0.5 under a white u_color gives
// 0.3 with light 0.6 and 0.75 with light 1.5.
const std::string s_3DColorNormalTexFrag = std::string(s_lightColorFrag) + R"(
varying vec2 v_texture_coord;

uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(KT_Texture0, v_texture_coord) * u_color * lightColor();
}
)";

// ---------------------------------------------------------------------------
// 3D particles: vertices already in eye space.

const char s_3DParticleVert[] = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

varying vec4 v_color;
varying vec2 v_texture_coord;

void main()
{
    v_color = a_color;
    v_texture_coord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = KT_PMatrix * a_position;
}
)";

// Two tints are multiplied: v_color differs per vertex, while u_color holds for the whole draw.
// Fading u_color therefore fades all particles of a draw without touching their vertices.
const char s_3DParticleTexFrag[] = R"(
varying vec4 v_color;
varying vec2 v_texture_coord;

uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(KT_Texture0, v_texture_coord) * v_color * u_color;
}
)";

// For particles without a texture. It shares the vertex text with the textured variant and leaves
// v_texture_coord unread, so the vertex layout can stay the same for both.
const char s_3DParticleColorFrag[] = R"(
varying vec4 v_color;

uniform vec4 u_color;

void main()
{
    gl_FragColor = v_color * u_color;
}
)";

// ---------------------------------------------------------------------------
// Sky box: a unit cube around the camera, drawn at the far plane, looked up
// in a cube map along the rotated position.

const char s_3DSkyboxVert[] = R"(
attribute vec3 a_position;

varying vec3 v_reflect;

void main()
{
    vec4 position = KT_MVPMatrix * vec4(a_position, 1.0);
    v_reflect = normalize(KT_NormalMatrix * a_position);
    gl_Position = position.xyww;
}
)";

// The cube map needs its own sampler, because KT_Texture0 is read with texture2D elsewhere. Only
// the direction of v_reflect picks the face and texel, so the shortening that interpolation causes
// between the normalised corners does no harm.
const char s_3DSkyboxFrag[] = R"(
varying vec3 v_reflect;

uniform samplerCube u_Env;
uniform vec4 u_color;

void main()
{
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";

// ---------------------------------------------------------------------------
// Terrain: up to four detail textures blended by an alpha map, under one
// fixed light coming along (-1, -1, 0).

const char s_3DTerrainVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

varying vec2 v_texCoord;
varying vec3 v_normal;

void main()
{
    gl_Position = KT_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";

// The red, green and blue channels of the alpha map weigh the first three textures and the fourth
// gets what is left: (0.5, 0.25, 0.0) leaves 0.25. Their sum must therefore stay at or below 1, or
// the fourth weight turns negative. The detail sizes repeat the textures, while the alpha map is
// read once across the terrain coordinates; without an alpha map u_texture0 is read unscaled. The
// light vector is not of unit length: a normal of (0, 1, 0) gives a factor of 1.0, and one tilted
// halfway towards +x gives about 1.41.
const char s_3DTerrainFrag[] = R"(
varying vec2 v_texCoord;
varying vec3 v_normal;

uniform vec3 u_color;
uniform int u_has_alpha;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform float u_detailSize[4];

void main()
{
    const vec3 lightDirection = vec3(-1.0, -1.0, 0.0);
    float lightFactor = dot(-lightDirection, v_normal);
    if (u_has_alpha <= 0)
    {
        gl_FragColor = texture2D(u_texture0, v_texCoord) * lightFactor;
    }
    else
    {
        vec4 weights = texture2D(u_alphaMap, v_texCoord);
        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * weights.r
                   + texture2D(u_texture1, v_texCoord * u_detailSize[1]) * weights.g
                   + texture2D(u_texture2, v_texCoord * u_detailSize[2]) * weights.b
                   + texture2D(u_texture3, v_texCoord * u_detailSize[3])
                         * (1.0 - (weights.r + weights.g + weights.b));
        gl_FragColor = color * lightFactor;
    }
}
)";


} // namespace

// A const pointer at namespace scope is local to its source file unless it was declared extern
// before. The include of the header at the top is what makes these names visible to the linker, so
// a new name needs its declaration there as well.
const char* const ktPositionTextureColor_vert = s_positionTextureColorVert;
const char* const ktPositionTextureColor_frag = s_positionTextureColorFrag;
const char* const ktPositionTextureColor_noMVP_vert = s_positionTextureColorNoMVPVert;
// The same text as ktPositionTextureColor_frag, because only the vertex transform differs. An edit
// to the shared text changes both programs.
const char* const ktPositionTextureColor_noMVP_frag = s_positionTextureColorFrag;
// The threshold is compared with the texel's own alpha, before the vertex colour is applied, so
// fading a sprite does not change its cut-out shape. With a threshold of 0.5 a texel alpha of
// exactly 0.5 is dropped, while 0.6 stays even under a vertex alpha of 0.1.
const char* const ktPositionTextureColorAlphaTest_frag = s_positionTextureColorAlphaTestFrag;
const char* const ktPositionColor_vert = s_positionColorVert;
const char* const ktPositionColor_frag = s_positionColorFrag;
// gl_PointSize is in pixels and is not scaled by the matrix, so the size in a_texCoord.x stays the
// same on screen at any distance.
const char* const ktPositionColorTextureAsPointsize_vert = s_positionColorTextureAsPointsizeVert;
const char* const ktPositionTexture_vert = s_positionTextureVert;
const char* const ktPositionTexture_frag = s_positionTextureFrag;
const char* const ktPositionTexture_uColor_vert = s_positionTextureVert;
const char* const ktPositionTexture_uColor_frag = s_positionTextureUColorFrag;
const char* const ktPositionTextureA8Color_vert = s_positionTextureColorVert;
// GL samples an alpha-only texture as (0, 0, 0, a), so multiplying by the whole texel would turn
// everything black. Only the alpha is multiplied: 0.5 from the vertex and 0.8 from the texel give
// 0.4.
const char* const ktPositionTextureA8Color_frag = s_positionTextureA8ColorFrag;
const char* const ktPosition_uColor_vert = s_positionUColorVert;
const char* const ktPosition_uColor_frag = s_positionColorFrag;
// The vertex colour is premultiplied in the shader: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
// Vertices must carry straight colours, and the result suits blending with a source factor of
// GL_ONE.
const char* const ktPositionColorLengthTexture_vert = s_positionColorLengthTextureVert;
const char* const ktPositionColorLengthTexture_frag = s_positionColorLengthTextureFrag;
// Labels use the sprite vertex text; the label fragment texts below read exactly the two varyings
// it writes.
const char* const ktLabel_vert = s_positionTextureColorVert;
const char* const ktLabelNormal_frag = s_labelNormalFrag;
const char* const ktLabelOutline_frag = s_labelOutlineFrag;
// The edge is softened between field values 0.46 and 0.54: 0.5 gives half coverage and 0.48 about
// 0.16. The width is in field units, so the soft band grows on screen as the label is enlarged.
const char* const ktLabelDistanceFieldNormal_frag = s_labelDistanceFieldNormalFrag;
// The glow starts at a field value of 0.25, whose square root is 0.5, and reaches about 0.37 at
// the glyph's edge. There the edge term is already 0.5, so max() lets the glyph take over without
// a gap.
const char* const ktLabelDistanceFieldGlow_frag = s_labelDistanceFieldGlowFrag;
// The three weights add up to 1, so white stays white, while pure red becomes 0.2126. The texel's
// alpha is kept.
const char* const ktPositionTexture_GrayScale_frag = s_positionTextureGrayScaleFrag;
const char* const kt3D_PositionTex_vert = s_3DPositionTexVert;
// The palette has 180 rows for 60 joints, so the highest joint index is 59, using rows 177 to 179.
// Weights are not normalised and have to add up to 1, and must be packed from x on: with (0.7, 0,
// 0.3, 0) the third joint is never reached.
const char* const kt3D_SkinPositionTex_vert = s_3DSkinPositionTexVert;
const char* const kt3D_Color_frag = s_3DColorFrag;
const char* const kt3D_ColorTex_frag = s_3DColorTexFrag;
// The light vectors are passed on without normalising, because the fragment stage needs their
// length for the range fade. The #if blocks around the arrays are required, since GLSL does not
// allow an array of size 0.
const char* const kt3D_PositionNormalTex_vert = s_3DPositionNormalTexVert;
const char* const kt3D_SkinPositionNormalTex_vert = s_3DSkinPositionNormalTexVert;
// This pointer and the next are set during static initialisation, in order of definition, so the
// strings must stay above them. The strings own the text and must not be changed, or the pointers
// would dangle. Static initialisers in other source files may run earlier and must not read these
// two.
const char* const kt3D_ColorNormal_frag = s_3DColorNormalFrag.c_str();
const char* const kt3D_ColorNormalTex_frag = s_3DColorNormalTexFrag.c_str();
const char* const kt3D_Particle_vert = s_3DParticleVert;
const char* const kt3D_Particle_tex_frag = s_3DParticleTexFrag;
const char* const kt3D_Particle_color_frag = s_3DParticleColorFrag;
// Writing w into z makes the depth 1.0 after the perspective division. With a depth buffer cleared
// to 1.0 the sky therefore passes only a test that accepts equal values, such as GL_LEQUAL.
const char* const kt3D_Skybox_vert = s_3DSkyboxVert;
const char* const kt3D_Skybox_frag = s_3DSkyboxFrag;
// The normal is passed on without the normal matrix, so the fixed light direction is relative to
// the terrain's own axes and does not depend on the camera.
const char* const kt3D_Terrain_vert = s_3DTerrainVert;
const char* const kt3D_Terrain_frag = s_3DTerrainFrag;

} // namespace kite
