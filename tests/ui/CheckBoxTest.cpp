// The check box through touches injected at world points: toggling on a
// release inside with its events in order, the looks of every state read
// back in pixels over the one-colour images of tests/data/ui/ (see
// tools/gen_ui_fixtures.py), images stretched to a custom size, failed
// loads showing nothing, clones and the object factory.

#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/base/ObjectFactory.h"
#include "kite/ui/UICheckBox.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace kite;
using namespace kite::ui;

namespace {

// Sizes compared and printed as (width, height).
std::pair<float, float> checkBoxExtent(const Size& size)
{
    return {size.width, size.height};
}

const std::string kCheckBoxData = std::string(KITE_TEST_DATA_DIR) + "/ui/";
const std::string kCheckBoxBox = kCheckBoxData + "checkbox-box.png";
const std::string kCheckBoxPressed = kCheckBoxData + "checkbox-box-pressed.png";
const std::string kCheckBoxCross = kCheckBoxData + "checkbox-cross.png";
const std::string kCheckBoxBoxDisabled = kCheckBoxData + "checkbox-box-disabled.png";
const std::string kCheckBoxCrossDisabled = kCheckBoxData + "checkbox-cross-disabled.png";

const Vec2 kCheckBoxCentre(128, 128);

// What a pixel shows: the images' colours by letter, 'K' for black, 'g' for
// any grey and '?' for anything else.
char checkBoxLetter(const std::array<uint8_t, 4>& p)
{
    // The grey program turns the blue box dark: tell greys by their equal
    // channels before the colours.
    if (std::abs(p[0] - p[1]) < 8 && std::abs(p[1] - p[2]) < 8)
        return p[0] < 12 ? 'K' : 'g';
    static const struct
    {
        char letter;
        int r, g, b;
    } colours[] = {{'B', 0, 0, 255}, {'G', 0, 255, 0}, {'R', 255, 0, 0}, {'Y', 255, 255, 0}, {'M', 255, 0, 255}};
    for (const auto& c : colours) {
        if (std::abs(p[0] - c.r) < 40 && std::abs(p[1] - c.g) < 40 && std::abs(p[2] - c.b) < 40)
            return c.letter;
    }
    return '?';
}

class CheckBoxTest : public test::UITestFixture
{
protected:
    CheckBox* centred(CheckBox* box)
    {
        box->setPosition(kCheckBoxCentre);
        scene->addChild(box);
        return box;
    }

    static CheckBox* withAllImages()
    {
        return CheckBox::create(kCheckBoxBox, kCheckBoxPressed, kCheckBoxCross, kCheckBoxBoxDisabled,
                                kCheckBoxCrossDisabled);
    }
};

TEST_F(CheckBoxTest, TogglesOnAReleaseInsideAfterTheTouchAndClickCallbacks)
{
    CheckBox* box = centred(CheckBox::create(kCheckBoxBox, kCheckBoxCross));
    std::vector<std::string> log;
    box->addTouchEventListener([&](Ref*, Widget::TouchEventType type) {
        log.push_back("touch " + std::to_string(static_cast<int>(type)));
    });
    box->addClickEventListener([&](Ref*) { log.push_back("click"); });
    box->addEventListener([&](Ref* sender, CheckBox::EventType type) {
        EXPECT_EQ(box, sender);
        log.push_back("selection " + std::to_string(static_cast<int>(type)));
    });
    box->addKTSEventListener([&](Ref*, int code) { log.push_back("event " + std::to_string(code)); });
    EXPECT_TRUE(box->isTouchEnabled());
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(checkBoxExtent(Size(32, 32)), checkBoxExtent(box->getContentSize()));
    frame();
    EXPECT_EQ('B', checkBoxLetter(pixelAt(kCheckBoxCentre)));

    touches.tap(kCheckBoxCentre);
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ((std::vector<std::string> {"touch 0", "touch 2", "click", "selection 0", "event 0"}), log);
    frame();
    EXPECT_EQ('R', checkBoxLetter(pixelAt(kCheckBoxCentre)));

    log.clear();
    touches.tap(kCheckBoxCentre);
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ((std::vector<std::string> {"touch 0", "touch 2", "click", "selection 1", "event 1"}), log);

    // Ending outside (told as cancelled) or cancelled: no toggle, no selection
    // event.
    log.clear();
    touches.began(kCheckBoxCentre);
    touches.moved(Vec2(10, 10));
    touches.ended(Vec2(10, 10));
    touches.began(kCheckBoxCentre);
    touches.cancelled(kCheckBoxCentre);
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ((std::vector<std::string> {"touch 0", "touch 1", "touch 3", "touch 0", "touch 3"}), log);

    // Set by hand: shown, without any event.
    log.clear();
    box->setSelected(true);
    box->setSelected(true);
    EXPECT_TRUE(box->isSelected());
    EXPECT_TRUE(log.empty());
    frame();
    EXPECT_EQ('R', checkBoxLetter(pixelAt(kCheckBoxCentre)));
}

// The scene is the check box's only owner; the click lets go of it, and the
// selection is still reported, to a live check box.
TEST_F(CheckBoxTest, AClickThatLetsGoOfTheCheckBoxStillGetsTheSelection)
{
    CheckBox* box = centred(CheckBox::create(kCheckBoxBox, kCheckBoxCross));
    frame();
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(1u, box->getReferenceCount());
    std::vector<std::string> log;
    box->addClickEventListener([&](Ref*) {
        log.push_back("click");
        box->removeFromParent();
    });
    box->addEventListener([&](Ref* sender, CheckBox::EventType type) {
        log.push_back(std::string(static_cast<CheckBox*>(sender)->getDescription()) + " " + std::to_string(static_cast<int>(type)));
    });
    touches.tap(kCheckBoxCentre);
    EXPECT_EQ((std::vector<std::string> {"click", "CheckBox 0"}), log);
}

// Every look in pixels: the mark at the centre, the box near its edge and
// just outside the unscaled box (where only a zoomed box reaches).
TEST_F(CheckBoxTest, EachStateDrawsItsLook)
{
    enum class Look
    {
        NORMAL,
        PRESSED,
        DISABLED
    };
    const struct
    {
        const char* what;
        bool allImages;
        bool disabledBoxOnly;
        bool selected;
        Look look;
        char centre, edge, outside;
    } cases[] = {
        {"normal", true, false, false, Look::NORMAL, 'B', 'B', 'K'},
        {"normal selected", true, false, true, Look::NORMAL, 'R', 'B', 'K'},
        {"pressed", true, false, false, Look::PRESSED, 'G', 'G', 'K'},
        {"pressed selected", true, false, true, Look::PRESSED, 'R', 'G', 'K'},
        {"disabled", true, false, false, Look::DISABLED, 'Y', 'Y', 'K'},
        {"disabled selected", true, false, true, Look::DISABLED, 'M', 'Y', 'K'},
        {"zoomed while pressed", false, false, true, Look::PRESSED, 'R', 'B', 'B'},
        {"grey when disabled", false, false, false, Look::DISABLED, 'g', 'g', 'K'},
        {"grey mark when disabled selected", false, false, true, Look::DISABLED, 'g', 'g', 'K'},
        {"grey mark without a disabled one", false, true, true, Look::DISABLED, 'g', 'g', 'K'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CheckBox* box = centred(c.allImages ? withAllImages() : CheckBox::create(kCheckBoxBox, kCheckBoxCross));
        if (c.disabledBoxOnly)
            box->loadTextureBackGroundDisabled(kCheckBoxBoxDisabled);
        box->setSelected(c.selected);
        if (c.look == Look::DISABLED) {
            box->setEnabled(false);
            box->setBright(false);
        }
        frame();
        if (c.look == Look::PRESSED)
            touches.began(kCheckBoxCentre);
        frame();
        const auto centre = pixelAt(kCheckBoxCentre);
        EXPECT_EQ(c.centre, checkBoxLetter(centre));
        const auto edge = pixelAt(Vec2(113.5f, 128));
        EXPECT_EQ(c.edge, checkBoxLetter(edge));
        EXPECT_EQ(c.outside, checkBoxLetter(pixelAt(Vec2(111, 128))));
        if (c.centre == 'g' && c.selected)
            EXPECT_NE(centre[0], edge[0]) << "the grey mark stands out from the grey box";
        if (c.look == Look::PRESSED) {
            // Released: back to the normal size, toggled.
            touches.ended(kCheckBoxCentre);
            frame();
            EXPECT_EQ('K', checkBoxLetter(pixelAt(Vec2(111, 128))));
            EXPECT_EQ(!c.selected, box->isSelected());
        }
        box->removeFromParent();
    }
}

TEST_F(CheckBoxTest, ACustomSizeStretchesEveryImage)
{
    CheckBox* box = centred(withAllImages());
    box->ignoreContentAdaptWithSize(false);
    box->setContentSize(Size(64, 64));
    frame();
    EXPECT_EQ('B', checkBoxLetter(pixelAt(Vec2(98, 128))));
    EXPECT_EQ('K', checkBoxLetter(pixelAt(Vec2(94, 128))));
    // The mark is stretched over the whole box too.
    box->setSelected(true);
    frame();
    EXPECT_EQ('R', checkBoxLetter(pixelAt(Vec2(98, 158))));
    box->setBright(false);
    frame();
    EXPECT_EQ('M', checkBoxLetter(pixelAt(Vec2(98, 158))));
    EXPECT_EQ('K', checkBoxLetter(pixelAt(Vec2(94, 128))));
}

// An image that cannot be loaded leaves its sprite empty and is not
// remembered: loading the same name again once it exists works.
TEST_F(CheckBoxTest, AFailedLoadShowsNothingAndCanBeRetried)
{
    const struct
    {
        const char* what;
        std::string name;
        Widget::TextureResType type;
    } cases[] = {
        {"missing file", kCheckBoxData + "checkbox-none.png", Widget::TextureResType::FILE},
        {"unknown frame", "checkbox-late-frame", Widget::TextureResType::SPRITE_FRAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CheckBox* box = centred(CheckBox::create(kCheckBoxBox, kCheckBoxCross));
        box->loadTextureBackGround(c.name, c.type);
        frame();
        EXPECT_EQ('K', checkBoxLetter(pixelAt(kCheckBoxCentre)));
        EXPECT_EQ(checkBoxExtent(Size::ZERO), checkBoxExtent(box->getContentSize()));
        box->removeFromParent();
    }
    CheckBox* box = centred(CheckBox::create(kCheckBoxBox, kCheckBoxCross));
    box->loadTextureBackGround("checkbox-late-frame", Widget::TextureResType::SPRITE_FRAME);
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::create(kCheckBoxPressed, Rect(0, 0, 32, 32)), "checkbox-late-frame");
    box->loadTextureBackGround("checkbox-late-frame", Widget::TextureResType::SPRITE_FRAME);
    frame();
    EXPECT_EQ('G', checkBoxLetter(pixelAt(kCheckBoxCentre)));
    EXPECT_EQ(checkBoxExtent(Size(32, 32)), checkBoxExtent(box->getContentSize()));
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("checkbox-late-frame");
}

TEST_F(CheckBoxTest, ClonesAndFactoryInstancesAreCheckBoxes)
{
    CheckBox* model = withAllImages();
    int selections = 0;
    model->addEventListener([&](Ref*, CheckBox::EventType) { ++selections; });
    model->setSelected(true);
    model->setZoomScale(0.25f);

    auto* twin = dynamic_cast<CheckBox*>(model->clone());
    ASSERT_NE(nullptr, twin);
    EXPECT_TRUE(twin->isSelected());
    EXPECT_EQ(0.25f, twin->getZoomScale());
    centred(twin);
    twin->setBright(false);
    frame();
    EXPECT_EQ('M', checkBoxLetter(pixelAt(kCheckBoxCentre)));
    EXPECT_EQ('Y', checkBoxLetter(pixelAt(Vec2(113.5f, 128))));
    twin->setBright(true);
    touches.tap(kCheckBoxCentre);
    EXPECT_FALSE(twin->isSelected());
    EXPECT_EQ(1, selections);

    auto* made = dynamic_cast<CheckBox*>(ObjectFactory::getInstance()->createObject("CheckBox"));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ("CheckBox", made->getDescription());
    EXPECT_FALSE(made->isSelected());
}

} // namespace
