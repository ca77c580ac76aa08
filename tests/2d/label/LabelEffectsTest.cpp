// kite::Label's effects and drawing: the shader each kind and effect picks,
// outline and glow switching the TrueType atlas, shadows drawn from the
// letter quads, the system-font sprites, the atlas purge, and pixels read
// back from bitmap-font, character-map and TrueType labels.

#include "kite/2d/label/FontAtlas.h"
#include "kite/2d/label/FontAtlasCache.h"
#include "kite/2d/label/FontFNT.h"
#include "kite/2d/label/Label.h"
#include "tests/2d/label/LabelTestSupport.h"
#include "kite/2d/sprite/Sprite.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureAtlas.h"
#include "kite/renderer/TextureCache.h"
#include "tests/support/DirectorAccess.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kite;

namespace {

const std::string kLabelEffectsFonts = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/";
const char* kLabelEffectsDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
using LabelEffectsPixel = std::array<uint8_t, 4>;

bool near(const LabelEffectsPixel& expected, const LabelEffectsPixel& got, int tolerance = 2)
{
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(int(expected[i]) - int(got[i])) > tolerance)
            return false;
    }
    return true;
}

#define EXPECT_PIXEL(expected, x, y)                                                                     \
    do {                                                                                                 \
        const LabelEffectsPixel got_ = GLTestContext::readPixel(x, y);                                   \
        EXPECT_TRUE(near(expected, got_)) << "at " << (x) << "," << (y) << ": " << int(got_[0]) << " "   \
                                          << int(got_[1]) << " " << int(got_[2]) << " " << int(got_[3]); \
    } while (0)

class LabelEffectsTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        director = Director::getInstance();
        director->setContentScaleFactor(1.0f);
        // The label culls against the window.
        savedWinSize = director->getWinSize();
        DirectorAccess::setWinSize(Size(GLTestContext::kWidth, GLTestContext::kHeight));
        renderer = director->getRenderer();
        test::readyToDraw(director, renderer);
        renderer->resetDrawCounters();
    }

    void TearDown() override
    {
        renderer->clean();
        DirectorAccess::setWinSize(savedWinSize);
        PoolManager::getInstance()->getCurrentPool()->clear();
        FontFNT::purgeCachedData();
        director->getTextureCache()->removeTextureForKey(kLabelEffectsFonts + "basic.png");
        director->getTextureCache()->removeTextureForKey(kLabelEffectsFonts + "digits.png");
        GLTestFixture::TearDown();
    }

    void drawAlone(Node* node)
    {
        renderer->clear();
        renderer->resetDrawCounters();
        node->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
    }

    static bool uses(Label* label, const char* programName)
    {
        return label->getGLProgram() == GLProgramCache::getInstance()->getGLProgram(programName);
    }

    static Label* ttf(const std::string& text, int size = 20)
    {
        Label* label = Label::createWithTTF(_ttfConfig(kLabelEffectsDejaVu, size), text);
        EXPECT_NE(nullptr, label);
        return label;
    }

    // Pixels in the window rectangle whose colour passes the test.
    template <typename Test>
    static int count(int x, int y, int w, int h, Test test)
    {
        const std::vector<uint8_t> pixels = GLTestContext::readPixels(x, y, w, h);
        int n = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            if (test(pixels[i], pixels[i + 1], pixels[i + 2]))
                ++n;
        }
        return n;
    }

    Director* director = nullptr;
    Renderer* renderer = nullptr;
    Size savedWinSize;
};

TEST_F(LabelEffectsTest, EachKindAndEffectPicksItsShader)
{
    Label* bitmap = Label::createWithBMFont(kLabelEffectsFonts + "basic.fnt", "AB");
    ASSERT_NE(nullptr, bitmap);
    EXPECT_TRUE(uses(bitmap, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    // Outline and glow are accepted on bitmap fonts and change nothing drawn.
    bitmap->enableOutline(Color4B(255, 0, 0, 255), 2);
    bitmap->enableGlow(Color4B(255, 0, 0, 255));
    EXPECT_TRUE(uses(bitmap, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    EXPECT_EQ(LabelEffect::OUTLINE, bitmap->getLabelEffectType());

    Label* label = ttf("AB");
    EXPECT_TRUE(uses(label, GLProgram::SHADER_NAME_LABEL_NORMAL));

    // Size 0 on a label without an outline does nothing.
    label->enableOutline(Color4B(0, 0, 255, 255), 0);
    EXPECT_EQ(LabelEffect::NORMAL, label->getLabelEffectType());

    label->enableOutline(Color4B(0, 0, 255, 255), 2);
    EXPECT_EQ(LabelEffect::OUTLINE, label->getLabelEffectType());
    EXPECT_EQ(2, label->getTTFConfig().outlineSize);
    EXPECT_TRUE(uses(label, GLProgram::SHADER_NAME_LABEL_OUTLINE));
    FontAtlas* outlined = label->getFontAtlas();
    // The same size again, or size 0, only changes the colour.
    label->enableOutline(Color4B(0, 255, 0, 255), 2);
    label->enableOutline(Color4B(0, 255, 0, 255), 0);
    EXPECT_EQ(outlined, label->getFontAtlas());
    EXPECT_EQ(2, label->getTTFConfig().outlineSize);

    // Glow replaces the outline with a distance-field atlas scaled to the size.
    label->enableGlow(Color4B(255, 255, 0, 255));
    EXPECT_EQ(LabelEffect::GLOW, label->getLabelEffectType());
    EXPECT_EQ(0, label->getTTFConfig().outlineSize);
    EXPECT_TRUE(label->isDistanceFieldEnabled());
    EXPECT_FLOAT_EQ(20.0f / 50.0f, label->getFontScale());
    EXPECT_TRUE(uses(label, GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));

    label->disableEffect(LabelEffect::GLOW);
    EXPECT_TRUE(label->isDistanceFieldEnabled());
    EXPECT_TRUE(uses(label, GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL));

    label->enableOutline(Color4B(0, 0, 255, 255), 1);
    label->enableShadow();
    label->disableEffect();
    EXPECT_EQ(LabelEffect::NORMAL, label->getLabelEffectType());
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_EQ(0, label->getTTFConfig().outlineSize);
}

TEST_F(LabelEffectsTest, BitmapFontLettersAndTheirShadowReachTheScreen)
{
    Label* label = Label::createWithBMFont(kLabelEffectsFonts + "basic.fnt", "AB");
    ASSERT_NE(nullptr, label);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(10, 20));
    // Stored, with no visible change on a bitmap font.
    label->setTextColor(Color4B(0, 255, 0, 255));
    drawAlone(label);
    EXPECT_EQ(1, renderer->getDrawCallCount());
    // A covers x 10..20 and B 23..32, both y 24..36, white top rows.
    EXPECT_PIXEL((LabelEffectsPixel {255, 0, 0, 255}), 15, 28);
    EXPECT_PIXEL((LabelEffectsPixel {0, 0, 255, 255}), 27, 28);
    EXPECT_PIXEL((LabelEffectsPixel {255, 255, 255, 255}), 15, 35);
    EXPECT_PIXEL((LabelEffectsPixel {0, 0, 0, 255}), 21, 28);
    EXPECT_PIXEL((LabelEffectsPixel {0, 0, 0, 255}), 15, 38);

    // The shadow is the same quads moved and tinted, drawn first.
    label->enableShadow(Color4B(128, 128, 128, 255), Size(40, 0));
    drawAlone(label);
    EXPECT_EQ(2, renderer->getDrawCallCount());
    EXPECT_PIXEL((LabelEffectsPixel {128, 0, 0, 255}), 55, 28);
    EXPECT_PIXEL((LabelEffectsPixel {0, 0, 128, 255}), 67, 28);
    EXPECT_PIXEL((LabelEffectsPixel {255, 0, 0, 255}), 15, 28);

    // The label's own colour is back after the shadow pass.
    EXPECT_EQ(Color3B::WHITE, label->getColor());

    // An empty text draws nothing.
    label->setString("");
    drawAlone(label);
    EXPECT_EQ(0, renderer->getDrawCallCount());
    EXPECT_TRUE(label->getContentSize().equals(Size::ZERO));
}

TEST_F(LabelEffectsTest, CharacterMapLabelDrawsItsCells)
{
    Label* label = Label::createWithCharMap(kLabelEffectsFonts + "digits.png", 40, 64, '0');
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(Label::LabelType::CHARMAP, label->getLabelType());
    label->setString("10");
    label->setAnchorPoint(Vec2::ZERO);
    EXPECT_TRUE(label->getContentSize().equals(Size(80, 64)));
    drawAlone(label);
    EXPECT_PIXEL((LabelEffectsPixel {12, 243, 37, 255}), 20, 30);
    EXPECT_PIXEL((LabelEffectsPixel {0, 255, 0, 255}), 60, 30);
    EXPECT_PIXEL((LabelEffectsPixel {0, 0, 0, 255}), 100, 30);
    EXPECT_EQ(nullptr, Label::createWithCharMap(kLabelEffectsFonts + "no-such.png", 40, 64, '0'));
}

TEST_F(LabelEffectsTest, TrueTypeTextColourAndOutlineReachTheScreen)
{
    Label* label = ttf("I", 60);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(20, 20));
    label->setTextColor(Color4B(255, 0, 0, 255));
    drawAlone(label);
    const Size size = label->getContentSize();
    const int w = static_cast<int>(size.width) + 20;
    const int h = static_cast<int>(size.height) + 20;
    auto red = [](int r, int g, int b) { return r > 200 && g < 30 && b < 30; };
    auto blue = [](int r, int g, int b) { return b > 200 && r < 30 && g < 30; };
    auto green = [](int, int g, int) { return g > 30; };
    const int redBefore = count(10, 10, w, h, red);
    EXPECT_GT(redBefore, 200); // an upright bar of about 7 x 44 pixels
    EXPECT_EQ(0, count(10, 10, w, h, green));

    label->enableOutline(Color4B(0, 0, 255, 255), 3);
    drawAlone(label);
    EXPECT_GT(count(10, 10, w + 10, h + 10, blue), 100);
    EXPECT_GT(count(10, 10, w + 10, h + 10, red), 50);
    EXPECT_EQ(0, count(10, 10, w + 10, h + 10, green));
}

TEST_F(LabelEffectsTest, PlainLabelsOfOnePageAndColourShareOneDraw)
{
    // Three labels of one font and colour, a fourth of another colour, a
    // fifth of the first colour again: the colour splits the run.
    Node* root = Node::create();
    const Color4B colours[] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255},
                               {255, 0, 0, 255}};
    std::vector<Label*> labels;
    for (int i = 0; i < 5; ++i) {
        Label* label = ttf("Hp" + std::to_string(i), 16);
        ASSERT_NE(nullptr, label);
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(10.0f + 40.0f * i, 20.0f + 7.5f * i));
        label->setRotation(i == 2 ? 30.0f : 0.0f);
        label->setTextColor(colours[i]);
        root->addChild(label);
        labels.push_back(label);
    }
    drawAlone(root);
    EXPECT_EQ(3, renderer->getDrawCallCount());
    const std::vector<uint8_t> batched = GLTestContext::readPixels(0, 0, 240, 80);
    auto red = [](int r, int g, int b) { return r > 200 && g < 30 && b < 30; };
    auto green = [](int r, int g, int b) { return g > 200 && r < 30 && b < 30; };
    EXPECT_GT(count(0, 0, 240, 80, red), 50);
    EXPECT_GT(count(0, 0, 240, 80, green), 10);

    // The same letters drawn one label at a time through the label's own
    // program (a clear shadow sends each label down that path and adds
    // nothing to the picture) give the same picture, byte for byte.
    for (Label* label : labels)
        label->enableShadow(Color4B(0, 0, 0, 0), Size(0, 0));
    drawAlone(root);
    EXPECT_EQ(10, renderer->getDrawCallCount());
    EXPECT_EQ(batched, GLTestContext::readPixels(0, 0, 240, 80));
}

TEST_F(LabelEffectsTest, SystemFontTextAndShadowSprites)
{
    Label* label = Label::createWithSystemFont("Kite", "", 20);
    ASSERT_NE(nullptr, label);
    const Size size = label->getContentSize();
    ASSERT_NE(nullptr, label->getTextSprite());
    EXPECT_GT(size.width, 0);
    EXPECT_GT(size.height, 0);
    EXPECT_FLOAT_EQ(0, label->getLineHeight());
    EXPECT_EQ(nullptr, label->getLetter(0));

    // A shadow added after rendering is made at once; the same colour again
    // only moves it; a new colour makes it again.
    label->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2));
    Sprite* shadow = label->getShadowNode();
    ASSERT_NE(nullptr, shadow);
    EXPECT_TRUE(shadow->getPosition().equals(Vec2(2, -2)));
    label->enableShadow(Color4B(0, 0, 0, 255), Size(4, -4));
    EXPECT_EQ(shadow, label->getShadowNode());
    EXPECT_TRUE(shadow->getPosition().equals(Vec2(4, -4)));
    label->enableShadow(Color4B(255, 0, 0, 255), Size(4, -4));
    EXPECT_NE(nullptr, label->getShadowNode());
    EXPECT_NE(label->getTextSprite()->getTexture(), label->getShadowNode()->getTexture());

    // A shadow in the fill colour shows the text's texture twice.
    label->enableShadow(Color4B(255, 255, 255, 255), Size(4, -4));
    EXPECT_EQ(label->getTextSprite()->getTexture(), label->getShadowNode()->getTexture());

    // A new text colour renders again.
    Sprite* text = label->getTextSprite();
    text->retain();
    label->setTextColor(Color4B(255, 0, 0, 255));
    label->getContentSize();
    EXPECT_NE(text, label->getTextSprite());
    text->release();
    EXPECT_EQ(Color3B(255, 0, 0), label->getFontDefinition().fontFillColor);

    // An outline becomes the renderer's stroke.
    label->enableOutline(Color4B(0, 0, 255, 255), 2);
    label->getContentSize();
    EXPECT_TRUE(label->getFontDefinition().strokeEnabled);
    EXPECT_FLOAT_EQ(2, label->getFontDefinition().strokeSize);

    // Text, then shadow: both drawn.
    drawAlone(label);
    EXPECT_EQ(2, renderer->getDrawCallCount());

    // Removing the shadow takes its sprite away.
    label->disableEffect(LabelEffect::SHADOW);
    EXPECT_EQ(nullptr, label->getShadowNode());

    // An empty system-font text shows nothing and says so.
    label->setString("");
    EXPECT_TRUE(label->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(nullptr, label->getTextSprite());
}

TEST_F(LabelEffectsTest, SystemFontBadSettingsGiveAnEmptyOrSmallTextNeverACrash)
{
    struct Case
    {
        const char* name;
        std::string text;
        float size;
        Size dimensions;
    } cases[] = {
        {"size 0", "Kite", 0, Size::ZERO},
        {"negative size", "Kite", -5, Size::ZERO},
        {"huge size", "Kite", 1.0e9f, Size::ZERO},
        {"nan size", "Kite", std::nanf(""), Size::ZERO},
        {"huge box", "Kite", 12, Size(1.0e9f, 1.0e9f)},
        {"negative box", "Kite", 12, Size(-10, -10)},
        {"invalid utf-8", "K\xff\xfeite", 12, Size::ZERO},
        {"missing font", "Kite", 12, Size::ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = Label::createWithSystemFont(c.text, std::string(c.name) == "missing font" ? "/no/such.ttf" : "",
                                                   c.size, c.dimensions);
        ASSERT_NE(nullptr, label);
        const Size size = label->getContentSize();
        EXPECT_TRUE(std::isfinite(size.width) && std::isfinite(size.height));
        EXPECT_LE(size.width, 16384);
        EXPECT_LE(size.height, 16384);
        drawAlone(label);
    }
}

TEST_F(LabelEffectsTest, FontDefinitionShadowBecomesTheLabelsShadow)
{
    Label* label = Label::create();
    FontDefinition definition;
    definition.fontSize = 18;
    definition.shadowEnabled = true;
    definition.shadowOffset = Size(3, -3);
    definition.shadowOpacity = 0.5f;
    label->setFontDefinition(definition);
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_FALSE(label->getFontDefinition().shadowEnabled);
    EXPECT_FLOAT_EQ(127 / 255.0f, label->getShadowColor().a);
    label->setString("Kite");
    label->getContentSize();
    ASSERT_NE(nullptr, label->getShadowNode());
    // The definition is used as given: the label's own size is not applied.
    EXPECT_EQ(18, label->getFontDefinition().fontSize);
}

TEST_F(LabelEffectsTest, PurgedAtlasIsRebuiltByItsLabels)
{
    Label* label = ttf("AB");
    const float width = label->getContentSize().width;
    label->getLetter(0);
    FontAtlas* atlas = label->getFontAtlas();
    // Scene-graph listeners reach running labels.
    label->onEnter();
    EventDispatcher* dispatcher = director->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    dispatcher->dispatchCustomEvent(FontAtlas::CMD_PURGE_FONTATLAS, atlas);
    EXPECT_EQ(nullptr, label->getFontAtlas());
    EXPECT_EQ(0, label->getChildrenCount());
    dispatcher->dispatchCustomEvent(FontAtlas::CMD_RESET_FONTATLAS, atlas);
    EXPECT_NE(nullptr, label->getFontAtlas());
    EXPECT_EQ(Label::LabelType::TTF, label->getLabelType());
    EXPECT_FLOAT_EQ(width, label->getContentSize().width);
    EXPECT_NE(nullptr, label->getLetter(0));
    // Events for other atlases are ignored.
    int other = 0;
    dispatcher->dispatchCustomEvent(FontAtlas::CMD_PURGE_FONTATLAS, &other);
    EXPECT_NE(nullptr, label->getFontAtlas());
    label->onExit();
    dispatcher->setEnabled(wasEnabled);
}

} // namespace
