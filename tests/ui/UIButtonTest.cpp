// The button drawn and touched: its three looks read back in pixels (the
// fixtures of tests/data/ui/ written by tools/gen_ui_fixtures.py are one
// colour each), disabling while pressed, images that cannot be loaded, the
// pressed zoom over frames at 1/60 s, titles in a system font and a TrueType
// font, the touch and click callbacks through the event dispatcher, sizes with
// nine-slicing, cloning and the object factory.

#include "kite/2d/label/Label.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/base/ObjectFactory.h"
#include "kite/ui/UIButton.h"
#include "kite/ui/UIScale9Sprite.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace kite;
using namespace kite::ui;

namespace {

const std::string kButtonData = std::string(KITE_TEST_DATA_DIR) + "/ui/";
const std::string kButtonNormal = kButtonData + "button-normal.png";
const std::string kButtonPressed = kButtonData + "button-pressed.png";
const std::string kButtonDisabled = kButtonData + "button-disabled.png";
const std::string kButtonSheet = kButtonData + "slice9-sheet.plist";
const std::string kButtonFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The button's centre and a point just right of its unzoomed 32 x 16 image
// that a zoom of 0.1 covers.
const Vec2 kButtonCentre(128, 128);
const Vec2 kButtonPastEdge(144.5f, 128);
// A point of the unzoomed image left of a short title ("ok") drawn over it.
const Vec2 kButtonBesideTitle(116, 128);
const Vec2 kButtonOutside(200, 200);

// What the screen shows at a point: 'R' normal, 'G' pressed, 'B' disabled,
// 'g' a grey (the normal image drawn grey), 'K' nothing, '?' anything else.
char buttonLookOf(const std::array<uint8_t, 4>& p)
{
    const auto near = [&](int r, int g, int b) {
        return std::abs(p[0] - r) < 24 && std::abs(p[1] - g) < 24 && std::abs(p[2] - b) < 24;
    };
    if (near(0, 0, 0))
        return 'K';
    if (near(255, 0, 0))
        return 'R';
    if (near(0, 255, 0))
        return 'G';
    if (near(0, 0, 255))
        return 'B';
    if (std::abs(p[0] - p[1]) < 8 && std::abs(p[1] - p[2]) < 8)
        return 'g';
    return '?';
}

// Sizes and rectangles compared and printed as tuples.
std::pair<float, float> buttonExtent(const Size& size)
{
    return {size.width, size.height};
}

std::vector<float> buttonRect(const Rect& rect)
{
    return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

// Touch event types by their numbers.
const char* const kButtonPhases[] = {"began", "moved", "ended", "cancelled"};

const char* buttonTouchName(Widget::TouchEventType type)
{
    return kButtonPhases[static_cast<int>(type)];
}

class ButtonTest : public test::UITestFixture
{
protected:
    void SetUp() override
    {
        test::UITestFixture::SetUp();
        if (HasFatalFailure())
            return;
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kButtonSheet);
    }

    void TearDown() override
    {
        SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kButtonSheet);
        test::UITestFixture::TearDown();
    }

    // A button with the given images (empty: none) centred on the screen,
    // logging its touch events and clicks.
    Button* placed(const std::string& normal, const std::string& pressed = "", const std::string& disabled = "")
    {
        Button* button = Button::create(normal, pressed, disabled);
        button->setPosition(kButtonCentre);
        button->addTouchEventListener(
            [this](Ref*, Widget::TouchEventType type) { log.push_back(buttonTouchName(type)); });
        button->addClickEventListener([this](Ref*) { log.push_back("click"); });
        scene->addChild(button);
        return button;
    }

    Button* fullButton() { return placed(kButtonNormal, kButtonPressed, kButtonDisabled); }

    // The white pixels of the title inside a box round the centre.
    int titlePixels(float halfWidth, float halfHeight)
    {
        int lit = 0;
        for (float y = kButtonCentre.y - halfHeight; y < kButtonCentre.y + halfHeight; y += 1)
            for (float x = kButtonCentre.x - halfWidth; x < kButtonCentre.x + halfWidth; x += 1)
                lit += pixelAt(Vec2(x, y))[0] > 128 ? 1 : 0;
        return lit;
    }

    static char buttonLookAt(const Vec2& world) { return buttonLookOf(pixelAt(world)); }

    std::vector<std::string> log;
};

struct ButtonLookCase
{
    const char* name;
    std::string normal, pressed, disabled;
    std::function<void(Button*, test::UITouchInjector&)> act;
    char centre;
    char pastEdge;
};

TEST_F(ButtonTest, EachStateDrawsItsLook)
{
    const auto press = [](Button*, test::UITouchInjector& t) { t.began(kButtonCentre); };
    const auto disable = [](Button* b, test::UITouchInjector&) { b->setBright(false); };
    const auto pressThenDisable = [](Button* b, test::UITouchInjector& t) {
        t.began(kButtonCentre);
        b->setBright(false);
    };
    const auto none = [](Button*, test::UITouchInjector&) {};
    const ButtonLookCase cases[] = {
        {"normal", kButtonNormal, kButtonPressed, kButtonDisabled, none, 'R', 'K'},
        {"pressed", kButtonNormal, kButtonPressed, kButtonDisabled, press, 'G', 'K'},
        {"disabled", kButtonNormal, kButtonPressed, kButtonDisabled, disable, 'B', 'K'},
        {"pressed without a pressed image zooms the normal one", kButtonNormal, "", "", press, 'R', 'R'},
        {"disabled without a disabled image is grey", kButtonNormal, kButtonPressed, "", disable, 'g', 'K'},
        // Disabled while pressed: the disabled image, or else the grey normal
        // one, unzoomed.
        {"disabled while pressed", kButtonNormal, kButtonPressed, kButtonDisabled, pressThenDisable, 'B', 'K'},
        {"disabled while pressed, no disabled image", kButtonNormal, kButtonPressed, "", pressThenDisable, 'g',
         'K'},
        {"disabled while the normal image zooms", kButtonNormal, "", "", pressThenDisable, 'g', 'K'},
    };
    for (const ButtonLookCase& c : cases) {
        SCOPED_TRACE(c.name);
        Button* button = placed(c.normal, c.pressed, c.disabled);
        frame();
        c.act(button, touches);
        frames(4);
        EXPECT_EQ(c.centre, buttonLookAt(kButtonCentre));
        EXPECT_EQ(c.pastEdge, buttonLookAt(kButtonPastEdge));
        touches.cancelled(kButtonCentre);
        button->removeFromParent();
    }
}

TEST_F(ButtonTest, AnImageThatCannotBeLoadedShowsNothingForItsLook)
{
    // Each look loaded from a good image first, then from a missing file or
    // an unknown frame name: that look's renderer is left empty and the look
    // counts as not loaded (pressing zooms the normal image, disabling greys
    // it).
    struct Case
    {
        const char* name;
        std::function<void(Button*, const std::string&, Widget::TextureResType)> reload;
        std::function<void(Button*, test::UITouchInjector&)> act;
        char centre;
    };
    const Case cases[] = {
        {"normal",
         [](Button* b, const std::string& n, Widget::TextureResType t) { b->loadTextureNormal(n, t); },
         [](Button*, test::UITouchInjector&) {}, 'K'},
        {"pressed",
         [](Button* b, const std::string& n, Widget::TextureResType t) { b->loadTexturePressed(n, t); },
         [](Button*, test::UITouchInjector& t) { t.began(kButtonCentre); }, 'R'},
        {"disabled",
         [](Button* b, const std::string& n, Widget::TextureResType t) { b->loadTextureDisabled(n, t); },
         [](Button* b, test::UITouchInjector&) { b->setBright(false); }, 'g'},
    };
    const struct
    {
        const char* name;
        Widget::TextureResType type;
    } bad[] = {{"no-such-button.png", Widget::TextureResType::FILE},
               {"no-such-frame.png", Widget::TextureResType::SPRITE_FRAME}};
    for (const Case& c : cases) {
        for (const auto& b : bad) {
            SCOPED_TRACE(std::string(c.name) + " from " + b.name);
            Button* button = fullButton();
            c.reload(button, b.name, b.type);
            c.act(button, touches);
            frames(2);
            EXPECT_EQ(c.centre, buttonLookAt(kButtonCentre));
            touches.cancelled(kButtonCentre);
            button->removeFromParent();
        }
    }
    // A null frame is refused the same way.
    Button* nullFramed = fullButton();
    nullFramed->loadTextureDisabled(static_cast<SpriteFrame*>(nullptr));
    nullFramed->setBright(false);
    frame();
    EXPECT_EQ('g', buttonLookAt(kButtonCentre));
    nullFramed->removeFromParent();
    // A frame from a sheet loads by name; an unknown one leaves a new button
    // empty and sized zero.
    Button* framed = Button::create("slice9-plain.png", "", "", Widget::TextureResType::SPRITE_FRAME);
    EXPECT_EQ(buttonExtent(Size(46, 28)), buttonExtent(framed->getContentSize()));
    Button* unknown = Button::create("no-such-frame.png", "", "", Widget::TextureResType::SPRITE_FRAME);
    EXPECT_EQ(buttonExtent(Size::ZERO), buttonExtent(unknown->getContentSize()));
    EXPECT_EQ(nullptr, static_cast<Scale9Sprite*>(unknown->getVirtualRenderer())->getSprite());
}

// A button whose renderers the zoom test reads.
class ButtonProbe : public Button
{
public:
    static ButtonProbe* make(const std::string& normal, const std::string& pressed)
    {
        auto* button = new ButtonProbe();
        button->init(normal, pressed);
        button->autorelease();
        return button;
    }

    Scale9Sprite* shownImage() const
    {
        return _buttonClickedRenderer->isVisible() && _pressedTextureLoaded ? _buttonClickedRenderer
                                                                            : _buttonNormalRenderer;
    }
};

struct ButtonZoomCase
{
    const char* name;
    bool pressedImage;
    bool pressedAction;
    bool unify;
    // The shown image's scale and the title's at the touch and after each
    // of 5 frames; the title's at release and 4 frames later.
    std::vector<float> image;
    std::vector<float> title;
    std::vector<float> titleReleased;
};

TEST_F(ButtonTest, ThePressedZoomOverFrames)
{
    // An animation's first frame starts it; each later one adds 1/60 s.
    const float t = 0.1f / 3;
    const std::vector<float> growing = {1, 1, 1 + t, 1 + 2 * t, 1.1f, 1.1f};
    const std::vector<float> atOnce(6, 1.1f);
    const std::vector<float> still(6, 1.0f);
    const ButtonZoomCase cases[] = {
        {"no pressed image: at once, even with the action off", false, false, false, atOnce, atOnce, {1, 1}},
        {"no pressed image, action on", false, true, false, atOnce, atOnce, {1, 1}},
        {"pressed image, action off: no zoom", true, false, false, still, still, {1, 1}},
        {"pressed image, action on: over 0.05 s", true, true, false, growing, growing, {1, 1}},
        {"unified size: the title shrinks back over 0.05 s", true, true, true, growing, growing, {1.1f, 1}},
    };
    for (const ButtonZoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonProbe* button = ButtonProbe::make(kButtonNormal, c.pressedImage ? kButtonPressed : "");
        button->setPosition(kButtonCentre);
        scene->addChild(button);
        button->setUnifySizeEnabled(c.unify);
        button->setPressedActionEnabled(c.pressedAction);
        button->setTitleText("ok");
        frame();
        touches.began(kButtonCentre);
        for (size_t i = 0; i < c.image.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(c.image[i], button->shownImage()->getScaleX(), 1e-4f);
            EXPECT_NEAR(c.image[i], button->shownImage()->getScaleY(), 1e-4f);
            EXPECT_NEAR(c.title[i], button->getTitleRenderer()->getScaleX(), 1e-4f);
            frame();
        }
        // The zoomed image covers the point past the unzoomed edge.
        EXPECT_EQ(c.image.back() > 1, buttonLookAt(kButtonPastEdge) != 'K');
        touches.ended(kButtonCentre);
        EXPECT_NEAR(1, button->shownImage()->getScaleX(), 1e-4f);
        EXPECT_NEAR(c.titleReleased.front(), button->getTitleRenderer()->getScaleX(), 1e-4f);
        frames(4);
        EXPECT_NEAR(c.titleReleased.back(), button->getTitleRenderer()->getScaleX(), 1e-4f);
        EXPECT_EQ('R', buttonLookAt(kButtonBesideTitle));
        EXPECT_EQ('K', buttonLookAt(kButtonPastEdge));
        button->removeFromParent();
    }
}

TEST_F(ButtonTest, TitlesInASystemFontAndATrueTypeFont)
{
    const struct
    {
        const char* name;
        std::vector<std::string> fonts;
        float size;
        std::string fontName;
        float fontSize;
    } cases[] = {
        {"system font", {"DejaVu Sans"}, 24, "DejaVu Sans", 24},
        {"TrueType file", {kButtonFont}, 17.9f, kButtonFont, 17},
        {"TrueType, then a system font again", {kButtonFont, "DejaVu Sans"}, 24, "DejaVu Sans", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Button* button = placed("");
        button->setTitleText("HH");
        button->setTitleColor(Color3B::WHITE);
        button->setTitleFontSize(c.size);
        for (const std::string& font : c.fonts)
            button->setTitleFontName(font);
        frames(2);
        EXPECT_EQ(c.fontName, button->getTitleFontName());
        EXPECT_EQ(c.fontSize, button->getTitleFontSize());
        Label* title = button->getTitleRenderer();
        ASSERT_NE(nullptr, title);
        // Without a normal image the title decides the button's size.
        EXPECT_EQ(buttonExtent(title->getContentSize()), buttonExtent(button->getContentSize()));
        EXPECT_GT(button->getContentSize().height, c.fontSize * 0.8f);
        EXPECT_GT(titlePixels(button->getContentSize().width / 2, button->getContentSize().height / 2), 40);
        if (c.fonts.back() == kButtonFont) {
            EXPECT_EQ(17, title->getTTFConfig().fontSize);
        }
        button->removeFromParent();
    }
    // The same text twice does nothing; an empty text makes no label.
    Button* plain = placed(kButtonNormal);
    plain->setTitleText("");
    EXPECT_EQ(nullptr, plain->getTitleRenderer());
    EXPECT_EQ(Color3B::WHITE, plain->getTitleColor());
    EXPECT_EQ("", plain->getTitleFontName());
}

TEST_F(ButtonTest, TouchAndClickCallbacksFollowTheFinger)
{
    using Code = EventTouch::EventCode;
    struct Step
    {
        Code code;
        Vec2 at;
        char look;
    };
    const struct
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    } cases[] = {
        {"tap", {{Code::BEGAN, kButtonCentre, 'G'}, {Code::ENDED, kButtonCentre, 'R'}}, {"began", "ended", "click"}},
        {"out and back in",
         {{Code::BEGAN, kButtonCentre, 'G'},
          {Code::MOVED, kButtonOutside, 'R'},
          {Code::MOVED, kButtonCentre, 'G'},
          {Code::ENDED, kButtonCentre, 'R'}},
         {"began", "moved", "moved", "ended", "click"}},
        {"ends outside",
         {{Code::BEGAN, kButtonCentre, 'G'}, {Code::MOVED, kButtonOutside, 'R'}, {Code::ENDED, kButtonOutside, 'R'}},
         {"began", "moved", "cancelled"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Button* button = fullButton();
        log.clear();
        for (const Step& step : c.steps) {
            touches.send(step.code, step.at, 0);
            frame();
            EXPECT_EQ(step.look, buttonLookAt(kButtonCentre));
        }
        EXPECT_EQ(c.expected, log);
        button->removeFromParent();
    }
}

TEST_F(ButtonTest, DisabledButtonsIgnoreTouches)
{
    const struct
    {
        const char* name;
        std::function<void(Button*)> disable;
        char look;
    } cases[] = {
        {"not enabled", [](Button* b) { b->setEnabled(false); }, 'R'},
        {"not enabled and not bright",
         [](Button* b) {
             b->setEnabled(false);
             b->setBright(false);
         },
         'B'},
        {"touch off", [](Button* b) { b->setTouchEnabled(false); }, 'R'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Button* button = fullButton();
        c.disable(button);
        log.clear();
        touches.began(kButtonCentre);
        frame();
        EXPECT_EQ(c.look, buttonLookAt(kButtonCentre));
        touches.ended(kButtonCentre);
        EXPECT_TRUE(log.empty());
        button->removeFromParent();
    }
}

TEST_F(ButtonTest, SizesFollowTheImagesTheTitleAndNineSlicing)
{
    Button* button = placed(kButtonNormal);
    EXPECT_EQ(buttonExtent(Size(32, 16)), buttonExtent(button->getContentSize()));
    EXPECT_EQ(buttonExtent(Size(32, 16)), buttonExtent(button->getNormalTextureSize()));

    // Nine-slicing keeps the custom size and refuses to ignore it; turning
    // it off restores ignoring.
    button->setScale9Enabled(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    button->setContentSize(Size(80, 40));
    button->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    frame();
    EXPECT_EQ('R', buttonLookAt(Vec2(128 + 39, 128 + 19)));
    EXPECT_EQ('K', buttonLookAt(Vec2(128 + 41, 128)));
    button->setScale9Enabled(false);
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(buttonExtent(Size(32, 16)), buttonExtent(button->getContentSize()));

    // Cap insets wider or taller than the texture are dropped on that axis.
    button->setCapInsets(Rect(4, 4, 100, 8));
    EXPECT_EQ(buttonRect(Rect(0, 4, 0, 8)), buttonRect(button->getCapInsetsNormalRenderer()));
    EXPECT_EQ(buttonRect(Rect::ZERO), buttonRect(button->getCapInsetsDisabledRenderer()));

    // A fixed size stretches the image; unified size takes the larger of the
    // title and the image on each axis.
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(64, 32));
    frame();
    EXPECT_EQ('R', buttonLookAt(Vec2(128 + 31, 128 + 15)));
    EXPECT_EQ('K', buttonLookAt(Vec2(128 + 33, 128)));
    EXPECT_EQ('K', buttonLookAt(Vec2(128, 128 + 17)));
    EXPECT_FLOAT_EQ(2, button->getVirtualRenderer()->getScaleX());
    Button* unified = placed(kButtonNormal);
    unified->setUnifySizeEnabled(true);
    unified->setTitleText("a much longer title");
    const Size title = unified->getTitleRenderer()->getContentSize();
    EXPECT_GT(title.width, 64);
    EXPECT_EQ(buttonExtent(Size(title.width, std::max(title.height, 16.0f))),
              buttonExtent(unified->getContentSize()));
}

TEST_F(ButtonTest, ACloneDrawsAndBehavesAsItsModel)
{
    Button* model = fullButton();
    model->setScale9Enabled(true);
    model->setCapInsets(Rect(2, 2, 28, 12));
    model->setContentSize(Size(48, 24));
    model->setTitleText("go");
    model->setTitleFontName(kButtonFont);
    model->setTitleFontSize(12.5f);
    model->setTitleColor(Color3B(10, 20, 30));
    model->setPressedActionEnabled(true);
    model->setZoomScale(0.25f);
    model->setVisible(false);

    auto* clone = dynamic_cast<Button*>(model->clone());
    ASSERT_NE(nullptr, clone);
    clone->setVisible(true);
    clone->setPosition(kButtonCentre);
    scene->addChild(clone);
    EXPECT_TRUE(clone->isScale9Enabled());
    EXPECT_EQ(buttonExtent(Size(48, 24)), buttonExtent(clone->getContentSize()));
    EXPECT_EQ(buttonRect(Rect(2, 2, 28, 12)), buttonRect(clone->getCapInsetsPressedRenderer()));
    EXPECT_EQ("go", clone->getTitleText());
    EXPECT_EQ(kButtonFont, clone->getTitleFontName());
    EXPECT_EQ(12, clone->getTitleFontSize());
    EXPECT_EQ(Color3B(10, 20, 30), clone->getTitleColor());
    EXPECT_FLOAT_EQ(0.25f, clone->getZoomScale());

    frame();
    EXPECT_EQ('R', buttonLookAt(Vec2(128 - 23, 128 - 11)));
    log.clear();
    touches.began(Vec2(128 - 23, 128 - 11));
    frames(4);
    EXPECT_EQ('G', buttonLookAt(kButtonCentre + Vec2(0, 8)));
    EXPECT_NEAR(1.25f, clone->getVirtualRenderer()->getScaleX(), 1e-4f);
    touches.ended(Vec2(128 - 23, 128 - 11));
    clone->setBright(false);
    frame();
    EXPECT_EQ('B', buttonLookAt(kButtonCentre + Vec2(0, 8)));
    // The callbacks are the model's, copied with the widget properties.
    EXPECT_EQ((std::vector<std::string> {"began", "ended", "click"}), log);

    // The object factory makes buttons by their class name.
    Ref* made = ObjectFactory::getInstance()->createObject("Button");
    auto* fromFactory = dynamic_cast<Button*>(made);
    ASSERT_NE(nullptr, fromFactory);
    EXPECT_EQ("Button", fromFactory->getDescription());
}

} // namespace
