#pragma once
// Old names of shared constants, kept for code written against the older
// interface. Each is a copy of (or, for the texts, points at the same text
// as) its current name, made before main starts.

#include "kite/base/Types.h"
#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"

namespace kite {

extern const Vec2 KTPointZero;
extern const Size KTSizeZero;
extern const Rect KTRectZero;

extern const Color3B ktWHITE;
extern const Color3B ktYELLOW;
extern const Color3B ktGREEN;
extern const Color3B ktBLUE;
extern const Color3B ktRED;
extern const Color3B ktMAGENTA;
extern const Color3B ktBLACK;
extern const Color3B ktORANGE;
extern const Color3B ktGRAY;

extern const BlendFunc kKTBlendFuncDisable;

// Built-in program names (GLProgram::SHADER_NAME_...).
extern const char* const kKTShader_PositionTextureColor;
extern const char* const kKTShader_PositionTextureColorAlphaTest;
extern const char* const kKTShader_PositionColor;
extern const char* const kKTShader_PositionTexture;
extern const char* const kKTShader_PositionTexture_uColor;
extern const char* const kKTShader_PositionTextureA8Color;
extern const char* const kKTShader_Position_uColor;
extern const char* const kKTShader_PositionLengthTexureColor;

// Built-in uniform names (GLProgram::UNIFORM_NAME_...).
extern const char* const kKTUniformPMatrix_s;
extern const char* const kKTUniformMVMatrix_s;
extern const char* const kKTUniformMVPMatrix_s;
extern const char* const kKTUniformTime_s;
extern const char* const kKTUniformSinTime_s;
extern const char* const kKTUniformCosTime_s;
extern const char* const kKTUniformRandom01_s;
extern const char* const kKTUniformSampler_s;
extern const char* const kKTUniformAlphaTestValue;

// Attribute names (GLProgram::ATTRIBUTE_NAME_...).
extern const char* const kKTAttributeNameColor;
extern const char* const kKTAttributeNamePosition;
extern const char* const kKTAttributeNameTexCoord;

// Unit vectors and zero.
extern const Vec3 KM_VEC3_NEG_Z;
extern const Vec3 KM_VEC3_POS_Z;
extern const Vec3 KM_VEC3_POS_Y;
extern const Vec3 KM_VEC3_NEG_Y;
extern const Vec3 KM_VEC3_NEG_X;
extern const Vec3 KM_VEC3_POS_X;
extern const Vec3 KM_VEC3_ZERO;

extern const Vec2 KM_VEC2_POS_Y;
extern const Vec2 KM_VEC2_NEG_Y;
extern const Vec2 KM_VEC2_NEG_X;
extern const Vec2 KM_VEC2_POS_X;
extern const Vec2 KM_VEC2_ZERO;

} // namespace kite
