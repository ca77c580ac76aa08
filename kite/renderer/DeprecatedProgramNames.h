#pragma once
// Old names of the built-in programs' names and of their uniform and
// attribute names, kept for code written against the older interface. Each
// points at the same text as its current name in GLProgram, set before main
// starts. The old names of geometry, colours and vectors are in
// kite/base/legacy/DeprecatedConstants.h.

namespace kite {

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

} // namespace kite
