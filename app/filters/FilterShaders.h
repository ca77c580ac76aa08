#pragma once
// The GLSL sources of the filter catalogue, generated from the shader files
// of app/filters/shaders/ by tools/gen_shaders.py. The engine puts its header
// (precision defaults and the built-in uniforms) in front of each. A quad
// command hands its vertices over already moved by the sprite's transform,
// so the vertex sources project them with KT_PMatrix alone.

namespace kite::extension {

extern const char* const ktFilterShader_gray_frag;
extern const char* const ktFilterShader_rgb_frag;
extern const char* const ktFilterShader_brightness_frag;
extern const char* const ktFilterShader_exposure_frag;
extern const char* const ktFilterShader_contrast_frag;
extern const char* const ktFilterShader_saturation_frag;
extern const char* const ktFilterShader_gamma_frag;
extern const char* const ktFilterShader_hue_frag;
extern const char* const ktFilterShader_haze_frag;
extern const char* const ktFilterShader_sepia_frag;
extern const char* const ktFilterShader_sharpen_vert;
extern const char* const ktFilterShader_sharpen_frag;
extern const char* const ktFilterShader_hblur_vert;
extern const char* const ktFilterShader_vblur_vert;
extern const char* const ktFilterShader_blur_frag;
extern const char* const ktFilterShader_gaussian_hblur_frag;
extern const char* const ktFilterShader_gaussian_vblur_frag;
extern const char* const ktFilterShader_zoom_blur_frag;
extern const char* const ktFilterShader_motion_blur_vert;
extern const char* const ktFilterShader_motion_blur_frag;
extern const char* const ktFilterShader_drop_shadow_vert;
extern const char* const ktFilterShader_drop_shadow_frag;
extern const char* const ktFilterShader_test_vert;
extern const char* const ktFilterShader_test_frag;

} // namespace kite::extension
