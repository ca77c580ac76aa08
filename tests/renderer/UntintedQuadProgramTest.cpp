// Runs of sprite quads whose every vertex is opaque white are drawn with the
// texture-only program; a tint or a fade anywhere in a run keeps the sprite
// program, the number of draws does not change, and the sprite program is
// bound again after the frame.

#include "kite/2d/label/Label.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/UntintedQuadProgram.h"
#include "tests/2d/sprite/SpriteTestSupport.h"

#include <functional>
#include <vector>

using namespace kite;

namespace {

std::vector<GLint>& programsAtDraws()
{
    static std::vector<GLint> programs;
    return programs;
}

void GL_APIENTRY recordingDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    programsAtDraws().push_back(program);
    realGLCalls().drawElements(mode, count, type, indices);
}

class UntintedQuadProgramTest : public SpriteFixture
{
};

TEST_F(UntintedQuadProgramTest, OnlyRunsOfOpaqueWhiteQuadsTakeTheTextureOnlyProgram)
{
    const GLint spriteProgram = static_cast<GLint>(
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)->getProgram());
    ASSERT_NE(0, spriteProgram);
    struct Case
    {
        const char* name;
        std::function<void(Sprite*, int)> style; // applied to each of three sprites
        bool textureOnly;
    };
    const Case cases[] = {
        {"untinted", [](Sprite*, int) {}, true},
        {"one tinted", [](Sprite* s, int i) { if (i == 1) s->setColor(Color3B(255, 254, 255)); }, false},
        {"one faded", [](Sprite* s, int i) { if (i == 2) s->setOpacity(254); }, false},
        {"straight alpha", [](Sprite* s, int) { s->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED); }, true},
    };
    Texture2D* texture = quadrantTexture(8, 8, kUpright);
    for (const Case& c : cases) {
        Node* root = Node::create();
        for (int i = 0; i < 3; ++i) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            sprite->setPosition(20.0f + i * 10, 20);
            c.style(sprite, i);
            root->addChild(sprite);
        }
        programsAtDraws().clear();
        ktGL.drawElements = recordingDrawElements;
        const int64_t draws = drawFrame(root);
        ktGL.drawElements = realGLCalls().drawElements;
        EXPECT_EQ(1, draws) << c.name;
        ASSERT_EQ(1u, programsAtDraws().size()) << c.name;
        EXPECT_EQ(c.textureOnly, programsAtDraws()[0] != spriteProgram) << c.name;
        GLint bound = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
        EXPECT_EQ(spriteProgram, bound) << c.name;
        EXPECT_EQ('R', letterAt(17, 23)) << c.name;
    }
}

// Plain text in opaque white vertices is drawn with its text colour and the
// glyphs' coverage alone; a tinted or faded label keeps the label program.
// A glyph's solid middle comes out alike either way, on grey: the text
// colour, or, translucent, the text colour laid over the grey.
TEST_F(UntintedQuadProgramTest, OnlyLabelsOfOpaqueWhiteVerticesTakeTheProgramWithoutColour)
{
    const GLint labelProgram = static_cast<GLint>(
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_LABEL_NORMAL)->getProgram());
    ASSERT_NE(0, labelProgram);
    struct Case
    {
        const char* name;
        Color3B color;
        uint8_t opacity;
        uint8_t textAlpha;
        bool withoutColour;
        std::array<uint8_t, 3> middle;
    };
    // Text colour (200, 100, 40) at alpha 128 over grey 102, as a label
    // blends: the colour by 128/255 and the grey by 127/255.
    const std::array<uint8_t, 3> opaque {200, 100, 40};
    const std::array<uint8_t, 3> translucent {151, 101, 71};
    const Case cases[] = {
        {"white", Color3B::WHITE, 255, 255, true, opaque},
        {"tinted", Color3B(255, 255, 254), 255, 255, false, opaque},
        {"faded", Color3B::WHITE, 254, 255, false, opaque},
        {"white, translucent text", Color3B::WHITE, 255, 128, true, translucent},
        {"tinted, translucent text", Color3B(255, 255, 254), 255, 128, false, translucent},
    };
    for (const Case& c : cases) {
        Label* label = Label::createWithTTF(_ttfConfig("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 40), "I");
        ASSERT_NE(nullptr, label);
        label->setTextColor(Color4B(200, 100, 40, c.textAlpha));
        label->setColor(c.color);
        label->setOpacity(c.opacity);
        label->setPosition(Vec2(40, 40));
        Node* root = Node::create();
        root->addChild(label);
        programsAtDraws().clear();
        ktGL.drawElements = recordingDrawElements;
        glClearColor(0.4f, 0.4f, 0.4f, 1);
        const int64_t draws = drawFrame(root);
        ktGL.drawElements = realGLCalls().drawElements;
        EXPECT_EQ(1, draws) << c.name;
        ASSERT_EQ(1u, programsAtDraws().size()) << c.name;
        EXPECT_EQ(c.withoutColour, programsAtDraws()[0] != labelProgram) << c.name;
        GLint bound = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
        EXPECT_EQ(labelProgram, bound) << c.name;
        const std::array<uint8_t, 4> middle = GLTestContext::readPixel(40, 40);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.middle[i], middle[i], 1) << c.name << ", channel " << i;
    }
}

TEST(UntintedQuadProgramColours, OnlyOpaqueWhiteIsUntinted)
{
    V3F_C4B_T2F vertices[4] = {};
    for (V3F_C4B_T2F& v : vertices)
        v.colors = Color4B(255, 255, 255, 255);
    EXPECT_TRUE(UntintedQuadProgram::isUntinted(vertices, 4));
    for (int channel = 0; channel < 4; ++channel) {
        V3F_C4B_T2F changed[4];
        std::copy(vertices, vertices + 4, changed);
        GLubyte* c = &changed[3].colors.r;
        c[channel] = 254;
        EXPECT_FALSE(UntintedQuadProgram::isUntinted(changed, 4)) << channel;
    }
}

} // namespace
