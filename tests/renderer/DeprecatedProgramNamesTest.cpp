/*
 * Checks that the old kKT constants for shader, uniform and attribute names still lead to the
 * names GLProgram defines. One table pairs an old constant with its GLProgram counterpart and the
 * literal text, and a single loop makes two comparisons per row. A rename on either side therefore
 * shows up here, before code that still uses the old constants looks up a program or uniform that
 * is not there.
 */
#include "kite/renderer/DeprecatedProgramNames.h"
#include "kite/renderer/GLProgram.h"

#include <gtest/gtest.h>

using namespace kite;

TEST(DeprecatedProgramNamesTest, NamesPointAtTheProgramNames)
{
    // The text column is a third, independent copy of the name: without it, a change made to both
    // constants at once would go unseen.
    const struct
    {
        const char* old;
        const char* current;
        const char* text;
    } names[] = {
        {kKTShader_PositionTextureColor, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, "ShaderPositionTextureColor"},
        {kKTShader_PositionTextureColorAlphaTest, GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST,
         "ShaderPositionTextureColorAlphaTest"},
        {kKTShader_PositionColor, GLProgram::SHADER_NAME_POSITION_COLOR, "ShaderPositionColor"},
        {kKTShader_PositionTexture, GLProgram::SHADER_NAME_POSITION_TEXTURE, "ShaderPositionTexture"},
        {kKTShader_PositionTexture_uColor, GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR,
         "ShaderPositionTexture_uColor"},
        {kKTShader_PositionTextureA8Color, GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR,
         "ShaderPositionTextureA8Color"},
        {kKTShader_Position_uColor, GLProgram::SHADER_NAME_POSITION_U_COLOR, "ShaderPosition_uColor"},
        {kKTShader_PositionLengthTexureColor, GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR,
         "ShaderPositionLengthTextureColor"},
        {kKTUniformPMatrix_s, GLProgram::UNIFORM_NAME_P_MATRIX, "KT_PMatrix"},
        {kKTUniformMVMatrix_s, GLProgram::UNIFORM_NAME_MV_MATRIX, "KT_MVMatrix"},
        {kKTUniformMVPMatrix_s, GLProgram::UNIFORM_NAME_MVP_MATRIX, "KT_MVPMatrix"},
        {kKTUniformTime_s, GLProgram::UNIFORM_NAME_TIME, "KT_Time"},
        {kKTUniformSinTime_s, GLProgram::UNIFORM_NAME_SIN_TIME, "KT_SinTime"},
        {kKTUniformCosTime_s, GLProgram::UNIFORM_NAME_COS_TIME, "KT_CosTime"},
        {kKTUniformRandom01_s, GLProgram::UNIFORM_NAME_RANDOM01, "KT_Random01"},
        {kKTUniformSampler_s, GLProgram::UNIFORM_NAME_SAMPLER0, "KT_Texture0"},
        {kKTUniformAlphaTestValue, GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE, "KT_alpha_value"},
        {kKTAttributeNameColor, GLProgram::ATTRIBUTE_NAME_COLOR, "a_color"},
        {kKTAttributeNamePosition, GLProgram::ATTRIBUTE_NAME_POSITION, "a_position"},
        {kKTAttributeNameTexCoord, GLProgram::ATTRIBUTE_NAME_TEX_COORD, "a_texCoord"},
    };
    for (const auto& n : names) {
        // EXPECT_EQ on two const char* compares addresses, so the old constant must be the very
        // same string, not a copy with equal letters.
        EXPECT_EQ(n.old, n.current) << n.text;
        // EXPECT_STREQ compares the characters, which pins the spelling down to case and
        // underscores.
        EXPECT_STREQ(n.old, n.text);
    }
}
