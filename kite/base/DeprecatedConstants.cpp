/*
 * Gives the old constant names their storage and values: value types are copied from the current
 * constants or built from literals, while the texts share the characters of the GLProgram
 * constants through copied pointers. Including the header matters for linkage, because a const at
 * namespace scope is private to its unit unless an earlier extern declaration says otherwise. A
 * name changed here but not in the header would therefore leave the header's name undefined at
 * link time.
 */
#include "kite/base/DeprecatedConstants.h"

#include "kite/renderer/GLProgram.h"

namespace kite {

// The sources copied here are all constant-initialised, so they hold their
// values before any of these copies is made, whatever the order of units.

const Vec2 KTPointZero(0.0f, 0.0f);
const Size KTSizeZero = Size::ZERO;
// Rect::ZERO is set by its unit's own dynamic initialiser, which may run
// after this one; so its value is spelled out rather than copied.
const Rect KTRectZero(0.0f, 0.0f, 0.0f, 0.0f);

// These are separate objects, so an old name equals its source in value but not in address.
const Color3B ktWHITE = Color3B::WHITE;
const Color3B ktYELLOW = Color3B::YELLOW;
const Color3B ktGREEN = Color3B::GREEN;
const Color3B ktBLUE = Color3B::BLUE;
const Color3B ktRED = Color3B::RED;
const Color3B ktMAGENTA = Color3B::MAGENTA;
const Color3B ktBLACK = Color3B::BLACK;
const Color3B ktORANGE = Color3B::ORANGE;
const Color3B ktGRAY = Color3B::GRAY;

const BlendFunc kKTBlendFuncDisable = BlendFunc::DISABLE;

// The second const fixes the pointer itself, so the old name cannot be pointed at another text
// later.
const char* const kKTShader_PositionTextureColor = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
const char* const kKTShader_PositionTextureColorAlphaTest = GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
const char* const kKTShader_PositionColor = GLProgram::SHADER_NAME_POSITION_COLOR;
const char* const kKTShader_PositionTexture = GLProgram::SHADER_NAME_POSITION_TEXTURE;
const char* const kKTShader_PositionTexture_uColor = GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR;
const char* const kKTShader_PositionTextureA8Color = GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
const char* const kKTShader_Position_uColor = GLProgram::SHADER_NAME_POSITION_U_COLOR;
// The spelling must match the header's extern declaration letter for letter, as callers link
// against exactly this name.
const char* const kKTShader_PositionLengthTexureColor = GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;

const char* const kKTUniformPMatrix_s = GLProgram::UNIFORM_NAME_P_MATRIX;
const char* const kKTUniformMVMatrix_s = GLProgram::UNIFORM_NAME_MV_MATRIX;
const char* const kKTUniformMVPMatrix_s = GLProgram::UNIFORM_NAME_MVP_MATRIX;
const char* const kKTUniformTime_s = GLProgram::UNIFORM_NAME_TIME;
const char* const kKTUniformSinTime_s = GLProgram::UNIFORM_NAME_SIN_TIME;
const char* const kKTUniformCosTime_s = GLProgram::UNIFORM_NAME_COS_TIME;
const char* const kKTUniformRandom01_s = GLProgram::UNIFORM_NAME_RANDOM01;
// The old name carries no number; it stands for sampler 0.
const char* const kKTUniformSampler_s = GLProgram::UNIFORM_NAME_SAMPLER0;
const char* const kKTUniformAlphaTestValue = GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE;

const char* const kKTAttributeNameColor = GLProgram::ATTRIBUTE_NAME_COLOR;
const char* const kKTAttributeNamePosition = GLProgram::ATTRIBUTE_NAME_POSITION;
const char* const kKTAttributeNameTexCoord = GLProgram::ATTRIBUTE_NAME_TEX_COORD;

// Built from literals, so these vectors depend on no constant of another unit.
const Vec3 KM_VEC3_NEG_Z(0.0f, 0.0f, -1.0f);
const Vec3 KM_VEC3_POS_Z(0.0f, 0.0f, 1.0f);
const Vec3 KM_VEC3_POS_Y(0.0f, 1.0f, 0.0f);
const Vec3 KM_VEC3_NEG_Y(0.0f, -1.0f, 0.0f);
const Vec3 KM_VEC3_NEG_X(-1.0f, 0.0f, 0.0f);
const Vec3 KM_VEC3_POS_X(1.0f, 0.0f, 0.0f);
const Vec3 KM_VEC3_ZERO(0.0f, 0.0f, 0.0f);

const Vec2 KM_VEC2_POS_Y(0.0f, 1.0f);
const Vec2 KM_VEC2_NEG_Y(0.0f, -1.0f);
const Vec2 KM_VEC2_NEG_X(-1.0f, 0.0f);
const Vec2 KM_VEC2_POS_X(1.0f, 0.0f);
const Vec2 KM_VEC2_ZERO(0.0f, 0.0f);

} // namespace kite
