/*
 * Holds the old global constants to the current ones they stand for. Geometry, colours and the
 * blend function are copies and are compared by value, while shader, uniform and attribute names
 * must share the current constant's pointer. The unit vectors are checked against plain numbers.
 * Most checks run over local tables, whose messages name the failing row for colours and strings.
 */
#include "kite/base/DeprecatedConstants.h"
#include "kite/renderer/GLProgram.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kite;

TEST(DeprecatedConstantsTest, GeometryAndColoursCopyTheCurrentValues)
{
    EXPECT_TRUE(KTPointZero.equals(Vec2::ZERO));
    EXPECT_TRUE(KTSizeZero.equals(Size::ZERO));
    EXPECT_TRUE(KTRectZero.equals(Rect::ZERO));

    // The table holds references, so each row reads the two globals themselves and not further
    // copies of them.
    const struct
    {
        const Color3B& old;
        const Color3B& current;
    } colours[] = {
        {ktWHITE, Color3B::WHITE},
        {ktYELLOW, Color3B::YELLOW},
        {ktGREEN, Color3B::GREEN},
        {ktBLUE, Color3B::BLUE},
        {ktRED, Color3B::RED},
        {ktMAGENTA, Color3B::MAGENTA},
        {ktBLACK, Color3B::BLACK},
        {ktORANGE, Color3B::ORANGE},
        {ktGRAY, Color3B::GRAY},
    };
    // Channels are cast to int so that a failure prints numbers; byte-sized channels would be
    // printed as characters.
    for (const auto& c : colours)
        EXPECT_TRUE(c.old == c.current) << int(c.current.r) << "," << int(c.current.g) << "," << int(c.current.b);
    EXPECT_NE(ktWHITE, ktBLACK); // the copies were made before main, not left zero

    EXPECT_EQ(kKTBlendFuncDisable, BlendFunc::DISABLE);
}

TEST(DeprecatedConstantsTest, NamesPointAtTheProgramNames)
{
    // The text column is written out separately from both constants. If the old and current names
    // changed together they would still match each other, and only this column would notice.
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
        // EXPECT_EQ on two char pointers compares addresses, so equal text in another place would
        // fail. For example, kKTUniformSampler_s must be the very pointer held by
        // UNIFORM_NAME_SAMPLER0, and the next check then requires it to read "KT_Texture0".
        EXPECT_EQ(n.old, n.current) << n.text;
        EXPECT_STREQ(n.old, n.text);
    }
}

TEST(DeprecatedConstantsTest, UnitVectors)
{
    // Expected components are typed in as numbers, so a swapped axis or sign cannot hide behind
    // another constant. KM_VEC3_NEG_Z, for instance, must read 0, 0, -1.
    const struct
    {
        const Vec3& v;
        float x, y, z;
    } vec3s[] = {
        {KM_VEC3_NEG_Z, 0, 0, -1},
        {KM_VEC3_POS_Z, 0, 0, 1},
        {KM_VEC3_POS_Y, 0, 1, 0},
        {KM_VEC3_NEG_Y, 0, -1, 0},
        {KM_VEC3_NEG_X, -1, 0, 0},
        {KM_VEC3_POS_X, 1, 0, 0},
        {KM_VEC3_ZERO, 0, 0, 0},
    };
    for (const auto& c : vec3s) {
        // Exact comparison is fine here because 0, 1 and -1 have exact float values.
        EXPECT_EQ(c.v.x, c.x);
        EXPECT_EQ(c.v.y, c.y);
        EXPECT_EQ(c.v.z, c.z);
    }

    const struct
    {
        const Vec2& v;
        float x, y;
    } vec2s[] = {
        {KM_VEC2_POS_Y, 0, 1},
        {KM_VEC2_NEG_Y, 0, -1},
        {KM_VEC2_NEG_X, -1, 0},
        {KM_VEC2_POS_X, 1, 0},
        {KM_VEC2_ZERO, 0, 0},
    };
    // Same check for two components; KM_VEC2_NEG_Y must read 0, -1.
    for (const auto& c : vec2s) {
        EXPECT_EQ(c.v.x, c.x);
        EXPECT_EQ(c.v.y, c.y);
    }
}
