#pragma once
// The GLSL ES 1.00 sources of the built-in programs. Each is compiled behind
// the program header (precision line and the KT_ uniform declarations), so
// the built-in uniforms are used here without being declared. Some texts
// serve under two names; such names point at the same text.

namespace kite {

extern const char* const ktPositionTextureColor_vert;
extern const char* const ktPositionTextureColor_frag;
extern const char* const ktPositionTextureColor_noMVP_vert;
extern const char* const ktPositionTextureColor_noMVP_frag;
extern const char* const ktPositionTextureColorAlphaTest_frag;
extern const char* const ktPositionColor_vert;
extern const char* const ktPositionColor_frag;
extern const char* const ktPositionColorTextureAsPointsize_vert;
extern const char* const ktPositionTexture_vert;
extern const char* const ktPositionTexture_frag;
extern const char* const ktPositionTexture_uColor_vert;
extern const char* const ktPositionTexture_uColor_frag;
extern const char* const ktPositionTextureA8Color_vert;
extern const char* const ktPositionTextureA8Color_frag;
extern const char* const ktPosition_uColor_vert;
extern const char* const ktPosition_uColor_frag;
extern const char* const ktPositionColorLengthTexture_vert;
extern const char* const ktPositionColorLengthTexture_frag;
extern const char* const ktLabel_vert;
extern const char* const ktLabelNormal_frag;
extern const char* const ktLabelNormalUntinted_frag;
extern const char* const ktLabelOutline_frag;
extern const char* const ktLabelDistanceFieldNormal_frag;
extern const char* const ktLabelDistanceFieldGlow_frag;
extern const char* const ktPositionTexture_GrayScale_frag;
extern const char* const kt3D_PositionTex_vert;
extern const char* const kt3D_SkinPositionTex_vert;
extern const char* const kt3D_Color_frag;
extern const char* const kt3D_ColorTex_frag;
extern const char* const kt3D_PositionNormalTex_vert;
extern const char* const kt3D_SkinPositionNormalTex_vert;
extern const char* const kt3D_ColorNormal_frag;
extern const char* const kt3D_ColorNormalTex_frag;
extern const char* const kt3D_Particle_vert;
extern const char* const kt3D_Particle_tex_frag;
extern const char* const kt3D_Particle_color_frag;
extern const char* const kt3D_Skybox_vert;
extern const char* const kt3D_Skybox_frag;
extern const char* const kt3D_Terrain_vert;
extern const char* const kt3D_Terrain_frag;

} // namespace kite
