// The control button: per-state titles, colours and backgrounds with their
// fallback to NORMAL, the background and button sizes that margins and the
// preferred size give (read back in pixels too), the touch events and the
// zoom over frames as a finger presses, leaves, comes back and lets go,
// touches it must not claim, and creators that fail as a whole.

#include "kite/2d/Layer.h"
#include "kite/2d/label/Label.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/extensions/controls/ControlButton.h"
#include "kite/ui/UIScale9Sprite.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using namespace kite::extension;

namespace {

using ControlButtonState = Control::State;

// The pixel test recognises the background by its colour, so the image has to stay strongly red.
const std::string kControlButtonRed = std::string(KITE_TEST_DATA_DIR) + "/ui/button-normal.png";

// Names each touch event as it arrives.
class ControlButtonLog : public Ref
{
public:
    // Appends in order of arrival, so the tests can compare a whole gesture as one string.
    void onEvent(Ref*, ControlEventType event)
    {
        switch (event) {
        case ControlEventType::TOUCH_DOWN:
            names.push_back("down");
            break;
        case ControlEventType::DRAG_INSIDE:
            names.push_back("inside");
            break;
        case ControlEventType::DRAG_OUTSIDE:
            names.push_back("outside");
            break;
        case ControlEventType::DRAG_ENTER:
            names.push_back("enter");
            break;
        case ControlEventType::DRAG_EXIT:
            names.push_back("exit");
            break;
        case ControlEventType::TOUCH_UP_INSIDE:
            names.push_back("up-inside");
            break;
        case ControlEventType::TOUCH_UP_OUTSIDE:
            names.push_back("up-outside");
            break;
        case ControlEventType::TOUCH_CANCEL:
            names.push_back("cancel");
            break;
        // An event outside the eight above becomes "other" and makes the comparison fail instead
        // of going unnoticed.
        default:
            names.push_back("other");
            break;
        }
    }

    std::string joined() const
    {
        std::string out;
        // The separator precedes a name only when something is already there, so "down" and
        // "cancel" give "down cancel" and an empty log gives "".
        for (const auto& name : names)
            out += (out.empty() ? "" : " ") + name;
        return out;
    }

    std::vector<std::string> names;
};

// The low eight bits together cover the eight events the log names, so one registration is enough.
const ControlEventType kControlButtonTouchEvents = static_cast<ControlEventType>(0xFF);

// Adds a sized title, a placing helper and an event log to the shared UI fixture, which supplies
// the scene, the simulated touches and the frames.
class ControlButtonTest : public test::UITestFixture
{
protected:
    // A title node without text whose box is the given size.
    static Node* titleOfSize(float width, float height)
    {
        // A bare node has an exact size, whereas the size of a text label would depend on the
        // font.
        Node* node = Node::create();
        node->setContentSize(Size(width, height));
        return node;
    }

    // A button at the scene's centre, its events logged.
    ControlButton* placed(ControlButton* button)
    {
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and null is passed on for the caller's own ASSERT_NE to stop the test.
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        button->setPosition(Vec2(128, 128));
        scene->addChild(button);
        button->addTargetWithActionForControlEvents(&log, kt_control_selector(ControlButtonLog::onEvent),
                                                    kControlButtonTouchEvents);
        return button;
    }

    // Shared by the whole test, so names must be cleared before a second gesture is compared.
    ControlButtonLog log;
};

TEST_F(ControlButtonTest, MarginsAndThePreferredSizeGiveTheSizes)
{
    // With margins of 8 and 2 on both sides, the 100 x 20 title gives 100 + 16 = 116 by 20 + 4 =
    // 24.
    ControlButton* button = ControlButton::create(titleOfSize(100, 20), ui::Scale9Sprite::create(kControlButtonRed));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
    EXPECT_EQ(button->getVerticalMargin(), 2);
    EXPECT_EQ(button->getHorizontalOrigin(), 8);
    // The rows run on the same button, so their order matters: the last one shows that a preferred
    // size of zero turns the adjusting on again after it was off. With 0 x 50 the missing width is
    // the title's plain 100, without margins.
    const struct
    {
        Size preferred;
        Size background;
        bool adjusts;
    } cases[] = {
        {Size(0, 0), Size(116, 24), true},
        {Size(200, 50), Size(200, 50), false},
        {Size(0, 50), Size(100, 50), false},
        {Size(0, 0), Size(116, 24), true},
    };
    for (const auto& c : cases) {
        button->setPreferredSize(c.preferred);
        // Read straight after the setter, with no frame between, so the new size must already be
        // laid out.
        const Size background = button->getBackgroundSprite()->getContentSize();
        const Size own = button->getContentSize();
        EXPECT_EQ(button->doesAdjustBackgroundImage(), c.adjusts) << c.preferred.width << "x" << c.preferred.height;
        EXPECT_EQ(background.width, c.background.width) << c.preferred.width << "x" << c.preferred.height;
        EXPECT_EQ(background.height, c.background.height) << c.preferred.width << "x" << c.preferred.height;
        EXPECT_EQ(own.width, c.background.width);
        EXPECT_EQ(own.height, c.background.height);
        // Title and background both sit at the button's centre.
        EXPECT_EQ(button->getTitleLabel()->getPosition(), Vec2(own.width / 2, own.height / 2));
        EXPECT_EQ(button->getBackgroundSprite()->getPosition(), Vec2(own.width / 2, own.height / 2));
    }
    // The horizontal margin comes first: 100 + 2 * 4 = 108 and 20 + 2 * 10 = 40.
    button->setMargins(4, 10);
    EXPECT_EQ(button->getContentSize().width, 108);
    EXPECT_EQ(button->getContentSize().height, 40);
}

TEST_F(ControlButtonTest, TheBackgroundIsDrawnAtTheLaidOutSize)
{
    ControlButton* button = placed(ControlButton::create(titleOfSize(100, 20), ui::Scale9Sprite::create(kControlButtonRed)));
    ASSERT_NE(button, nullptr);
    // Nothing can be read back until a frame has been drawn.
    frame();
    // 116 x 24 around (128, 128): x 70 to 186, y 116 to 140.
    const auto red = [](const std::array<uint8_t, 4>& p) { return p[0] > 200 && p[1] < 40 && p[2] < 40; };
    EXPECT_TRUE(red(pixelAt(Vec2(128, 128))));
    // This point and the next lie one unit inside opposite corners, and the outer points two units
    // beyond an edge, so blending on the border itself does not decide the result.
    EXPECT_TRUE(red(pixelAt(Vec2(71, 117))));
    EXPECT_TRUE(red(pixelAt(Vec2(185, 139))));
    EXPECT_FALSE(red(pixelAt(Vec2(68, 128))));
    EXPECT_FALSE(red(pixelAt(Vec2(188, 128))));
    EXPECT_FALSE(red(pixelAt(Vec2(128, 142))));
}

TEST_F(ControlButtonTest, StatesFallBackToNormalEntries)
{
    // In the scene: the highlight's zoom action holds the button until it is cleaned up.
    ControlButton* button = placed(ControlButton::create("Play", "Arial", 12));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getCurrentTitle(), "Play");
    button->setTitleColorForState(Color3B::RED, ControlButtonState::NORMAL);
    // Neither state has entries yet. Comparing the label and background pointers shows that the
    // NORMAL objects themselves are returned, not copies.
    for (ControlButtonState state : {ControlButtonState::HIGHLIGHTED, ControlButtonState::DISABLED}) {
        EXPECT_EQ(button->getTitleForState(state), "Play");
        EXPECT_EQ(button->getTitleColorForState(state), Color3B::RED);
        EXPECT_EQ(button->getTitleLabelForState(state), button->getTitleLabelForState(ControlButtonState::NORMAL));
        EXPECT_EQ(button->getBackgroundSpriteForState(state),
                  button->getBackgroundSpriteForState(ControlButtonState::NORMAL));
    }

    button->setTitleForState("Go!", ControlButtonState::HIGHLIGHTED);
    button->setHighlighted(true);
    EXPECT_EQ(button->getCurrentTitle(), "Go!");
    // The highlighted state has a title but no label of its own, so its text is put into the
    // NORMAL label. The cast holds because this button was created from text; a title from
    // titleOfSize would not be a Label.
    EXPECT_EQ(static_cast<Label*>(button->getTitleLabel())->getString(), "Go!");
    // An empty title counts as no title, so the highlighted state goes back to the NORMAL text.
    button->setTitleForState("", ControlButtonState::HIGHLIGHTED);
    EXPECT_EQ(button->getCurrentTitle(), "Play");

    // The font size of a state without a label of its own is the NORMAL label's.
    button->setTitleTTFSizeForState(20, ControlButtonState::HIGHLIGHTED);
    EXPECT_EQ(button->getTitleTTFSizeForState(ControlButtonState::NORMAL), 20);
    EXPECT_EQ(button->getTitleTTFForState(ControlButtonState::DISABLED), "Arial");

    // setColor tints every label; the next layout gives the title its colour back.
    Label* other = Label::createWithSystemFont("Stop", "Arial", 12);
    // The button is still highlighted, so this label is not the one on show. That it turns blue
    // below proves that hidden labels are tinted too.
    button->setTitleLabelForState(other, ControlButtonState::DISABLED);
    button->setColor(Color3B::BLUE);
    EXPECT_EQ(other->getColor(), Color3B::BLUE);
    // Runs the layout at once. The highlighted state has no colour entry, so the title gets the
    // red set for NORMAL.
    button->needsLayout();
    EXPECT_EQ(button->getTitleLabel()->getColor(), Color3B::RED);
    // A label that cannot be made takes the state's entry away.
    button->setTitleBMFontForState("no-such-font.fnt", ControlButtonState::DISABLED);
    // The label stored for DISABLED earlier must be gone, otherwise this would still return it.
    EXPECT_EQ(button->getTitleLabelForState(ControlButtonState::DISABLED),
              button->getTitleLabelForState(ControlButtonState::NORMAL));
}

TEST_F(ControlButtonTest, AFingerThatLeavesAndComesBackSendsTheDragEventsAndZooms)
{
    ControlButton* button = placed(ControlButton::create(titleOfSize(100, 20), ui::Scale9Sprite::create(kControlButtonRed)));
    ASSERT_NE(button, nullptr);
    // The press sets the pushed flag and the highlight right away; the zoom needs frames to run.
    touches.began(Vec2(128, 128));
    EXPECT_TRUE(button->isPushed());
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->getState(), ControlButtonState::HIGHLIGHTED);
    // Six frames are enough for the zoom action to reach its end value, the default ratio of 1.1.
    frames(6);
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    // The first move stays inside and sends "inside". The second, to y = 200, is far above the
    // button even when enlarged and sends "exit". The third remains out there and sends "outside".
    touches.moved(Vec2(130, 128));
    touches.moved(Vec2(128, 200));
    EXPECT_FALSE(button->isHighlighted());
    touches.moved(Vec2(129, 201));
    // Leaving also starts the way back to normal size, which again takes frames.
    frames(6);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    // Coming back sends "enter" once; the next move inside sends "inside", and letting go there
    // sends "up-inside".
    touches.moved(Vec2(128, 130));
    touches.moved(Vec2(127, 129));
    touches.ended(Vec2(127, 129));
    EXPECT_EQ(log.joined(), "down inside exit outside enter inside up-inside");
    EXPECT_FALSE(button->isPushed());
    EXPECT_EQ(button->getState(), ControlButtonState::NORMAL);

    log.names.clear();
    touches.began(Vec2(128, 128));
    // Released outside without a move in between, so there is no "exit" before "up-outside".
    touches.ended(Vec2(10, 10));
    touches.began(Vec2(128, 128));
    touches.cancelled(Vec2(128, 128));
    EXPECT_EQ(log.joined(), "down up-outside down cancel");

    // Selected: the first move drops the highlight and sends nothing; no zoom.
    log.names.clear();
    button->setSelected(true);
    touches.began(Vec2(128, 128));
    touches.moved(Vec2(129, 128));
    EXPECT_FALSE(button->isHighlighted());
    frames(6);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    // The highlight is already off, yet the event is still "up-inside": the finger's position
    // counts, not the highlight.
    touches.ended(Vec2(129, 128));
    EXPECT_EQ(log.joined(), "down up-inside");
}

TEST_F(ControlButtonTest, DisabledOrHiddenButtonsLetTouchesThrough)
{
    // Counts the touches that get past the button. The listener returns false, so it claims
    // nothing itself.
    int behind = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) {
        ++behind;
        return false;
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    // A parent between scene and button makes it possible to hide the button while its own visible
    // flag stays true. This is why placed(), which adds straight to the scene, is not used.
    Node* holder = Node::create();
    scene->addChild(holder);
    ControlButton* button = ControlButton::create(titleOfSize(100, 20), ui::Scale9Sprite::create(kControlButtonRed));
    ASSERT_NE(button, nullptr);
    button->setPosition(Vec2(128, 128));
    holder->addChild(button);
    button->addTargetWithActionForControlEvents(&log, kt_control_selector(ControlButtonLog::onEvent),
                                                kControlButtonTouchEvents);

    // Three refusals follow, one tap for each: disabled, hidden, and visible inside a hidden
    // parent.
    button->setEnabled(false);
    touches.tap(Vec2(128, 128));
    button->setEnabled(true);
    button->setVisible(false);
    touches.tap(Vec2(128, 128));
    button->setVisible(true);
    holder->setVisible(false);
    touches.tap(Vec2(128, 128));
    // Each of the three taps reached the listener behind, and the button sent no event for them.
    EXPECT_EQ(behind, 3);
    EXPECT_TRUE(log.names.empty());

    holder->setVisible(true);
    // With everything enabled and visible the tap is a press and a release inside, and the count
    // must stay at 3.
    touches.tap(Vec2(128, 128));
    EXPECT_EQ(behind, 3) << "the button swallows what it claims";
    EXPECT_EQ(log.joined(), "down up-inside");

    // Disabled while held: letting go keeps the disabled look.
    touches.began(Vec2(128, 128));
    // The release must still end the press but not set the state back to NORMAL.
    button->setEnabled(false);
    touches.ended(Vec2(128, 128));
    EXPECT_EQ(button->getState(), ControlButtonState::DISABLED);
    // The director's dispatcher outlives this test, and the callback refers to the local counter,
    // so the listener has to go before the function returns.
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(ControlButtonTest, CreatorsFailWholeWithoutALabelOrABackground)
{
    // A missing label or background makes the creator return null rather than a button with half
    // its parts.
    EXPECT_EQ(ControlButton::create(ui::Scale9Sprite::createWithSpriteFrameName("no-such-sheet-frame.png")), nullptr);
    EXPECT_EQ(ControlButton::create(titleOfSize(10, 10), nullptr), nullptr);
    EXPECT_EQ(ControlButton::create(nullptr, ui::Scale9Sprite::create()), nullptr);
    // Without arguments the creator supplies a label and a background of its own, so this is not a
    // failure.
    ControlButton* plain = ControlButton::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTitleTTFForState(ControlButtonState::NORMAL), "Helvetica");
    EXPECT_TRUE(plain->getZoomOnTouchDown());
    // This default is the scale that the zoom test expects after a press.
    EXPECT_FLOAT_EQ(plain->getScaleRatio(), 1.1f);
    EXPECT_EQ(plain->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // A background alone is enough, since an empty title label with the default font size is made
    // for it.
    ControlButton* big = ControlButton::create(ui::Scale9Sprite::create(kControlButtonRed));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->getTitleTTFSizeForState(ControlButtonState::NORMAL), 30);
}

} // namespace
