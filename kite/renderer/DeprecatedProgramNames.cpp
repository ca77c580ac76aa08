/*
 * Defines the old constants as copies of the GLProgram pointers, so old and new names share one
 * text. The header has to be included: a const at namespace scope has internal linkage unless an
 * earlier extern declaration says otherwise.
 */
#include "kite/renderer/DeprecatedProgramNames.h"

#include "kite/renderer/GLProgram.h"

namespace kite {

// The GLProgram names are constant-initialised, so they hold their values
// before any of these copies is made, whatever the order of units.

const char* const kKTShader_PositionTextureColor = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
const char* const kKTShader_PositionTextureColorAlphaTest = GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
const char* const kKTShader_PositionColor = GLProgram::SHADER_NAME_POSITION_COLOR;
const char* const kKTShader_PositionTexture = GLProgram::SHADER_NAME_POSITION_TEXTURE;
const char* const kKTShader_PositionTexture_uColor = GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR;
const char* const kKTShader_PositionTextureA8Color = GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
const char* const kKTShader_Position_uColor = GLProgram::SHADER_NAME_POSITION_U_COLOR;
// The spelling is part of the linked symbol, so changing it breaks code that uses the name.
const char* const kKTShader_PositionLengthTexureColor = GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;

const char* const kKTUniformPMatrix_s = GLProgram::UNIFORM_NAME_P_MATRIX;
const char* const kKTUniformMVMatrix_s = GLProgram::UNIFORM_NAME_MV_MATRIX;
const char* const kKTUniformMVPMatrix_s = GLProgram::UNIFORM_NAME_MVP_MATRIX;
const char* const kKTUniformTime_s = GLProgram::UNIFORM_NAME_TIME;
const char* const kKTUniformSinTime_s = GLProgram::UNIFORM_NAME_SIN_TIME;
const char* const kKTUniformCosTime_s = GLProgram::UNIFORM_NAME_COS_TIME;
const char* const kKTUniformRandom01_s = GLProgram::UNIFORM_NAME_RANDOM01;
// The unnumbered sampler name stands for KT_Texture0, the sampler that updateUniforms sets to
// texture unit 0.
const char* const kKTUniformSampler_s = GLProgram::UNIFORM_NAME_SAMPLER0;
// GLProgram keeps no location for this uniform, and parseUniforms skips its KT_ prefix, so look it
// up with getUniformLocationForName.
const char* const kKTUniformAlphaTestValue = GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE;

const char* const kKTAttributeNameColor = GLProgram::ATTRIBUTE_NAME_COLOR;
const char* const kKTAttributeNamePosition = GLProgram::ATTRIBUTE_NAME_POSITION;
const char* const kKTAttributeNameTexCoord = GLProgram::ATTRIBUTE_NAME_TEX_COORD;

} // namespace kite
