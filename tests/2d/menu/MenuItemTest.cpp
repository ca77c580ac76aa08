// Menu items: activation (callback, then the script event), the label item's
// zoom and grey-out, which image of a sprite item shows in each state, image
// items from files and frames, and the toggle's cycling, refused indices and
// the cleanup of its sub-items.

#include "kite/2d/actions/ActionManager.h"
#include "kite/2d/actions/interval/DelayTime.h"
#include "kite/2d/label/Label.h"
#include "kite/2d/label/LabelProtocol.h"
#include "kite/2d/menu/MenuItem.h"
#include "kite/2d/sprite/SpriteFrame.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/ScriptSupport.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include "tests/base/RecordingScriptEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using kite::test::RecordingScriptEngine;
using kite::test::ScriptEngineLog;

namespace {

// The tests play the part of a menu: they call selected, unselected, activate and setEnabled
// directly, without touches. TextNode and sizedNode give the items contents whose sizes can be
// worked out by hand and need no font. Where a zoom matters, the item goes through enter so that
// it is running, and step then advances the shared ActionManager in fixed frames. Autoreleased
// objects land in the fixture's own pool; TearDown takes the entered nodes out of the running
// state before it empties that pool, and removes the script engine last.
const std::string kImage = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/basic.png";

// A text node: 10 points wide per character, 20 high.
class TextNode : public Node, public LabelProtocol
{
public:
    // The new node starts with one reference, and autorelease passes that to the current pool. A
    // caller that needs the node after the pool is cleared has to retain it.
    static TextNode* make(const std::string& text)
    {
        auto* node = new TextNode();
        node->init();
        node->setString(text);
        node->autorelease();
        return node;
    }

    void setString(const std::string& text) override
    {
        _text = text;
        // Setting the text sets the size at once, so "abc" is 30 x 20. The width counts bytes,
        // which equals characters for the plain ASCII used here.
        setContentSize(Size(10.0f * static_cast<float>(text.size()), 20));
    }
    const std::string& getString() const override { return _text; }

private:
    std::string _text;
};

// An autoreleased node with a size and nothing to draw, used where only layout, parentage or
// visibility is checked.
Node* sizedNode(float width, float height)
{
    Node* node = Node::create();
    node->setContentSize(Size(width, height));
    return node;
}

class MenuItemTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        ensureDirectorHasTestView();
        actions = Director::getInstance()->getActionManager();
    }

    void TearDown() override
    {
        // The list holds plain pointers, so this loop must run before the pool is cleared. onExit
        // undoes the onEnter from enter, and cleanup stops actions still running on the node.
        for (Node* node : entered) {
            node->onExit();
            node->cleanup();
        }
        pool.clear();
        // The recording engine writes to a log that was local to the test body, so it must not
        // stay active for later tests.
        ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
        GLTestFixture::TearDown();
    }

    // Makes the node run, so that its actions are stepped.
    template <class T>
    T* enter(T* node)
    {
        node->onEnter();
        entered.push_back(node);
        return node;
    }

    void step(float seconds)
    {
        // Whole frames of 1/100 s, the first one starting the actions.
        actions->update(0);
        // Adding 0.5 rounds the frame count, so float error in seconds * 100 cannot lose a frame:
        // step(0.05f) runs 5 frames after the starting one.
        for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5f); ++i)
            actions->update(0.01f);
    }

    // Made together with the fixture, this becomes the current pool, so objects autoreleased in a
    // test go here and a test can free them early by clearing it.
    AutoreleasePool pool {"menu item test pool"};
    ActionManager* actions = nullptr;
    std::vector<Node*> entered;
};

} // namespace

// ---- MenuItem ----------------------------------------------------------------------------------

TEST_F(MenuItemTest, ActivationRunsTheCallbackThenSendsTheScriptEvent)
{
    ScriptEngineLog scriptLog;
    std::vector<std::string> order;
    auto* engine = new RecordingScriptEngine(&scriptLog, kScriptTypeLua);
    engine->onEvent = [&order](ScriptEvent*) { order.push_back("script"); };
    // The engine has to be active before the item is made, because whether an item sends script
    // events is settled at its creation.
    ScriptEngineManager::getInstance()->setScriptEngine(engine);

    MenuItemSprite* item = MenuItemSprite::create(sizedNode(10, 10), nullptr, nullptr, [&order](Ref*) {
        order.push_back("callback");
    });
    item->setTag(9);
    item->activate();
    EXPECT_EQ((std::vector<std::string> {"callback", "script"}), order);
    ASSERT_EQ(1u, scriptLog.events.size());
    EXPECT_EQ(kMenuClickedEvent, scriptLog.events[0].type);
    // The event identifies the item by its address and carries no value, so a script handler
    // learns only which item was clicked.
    EXPECT_EQ(static_cast<void*>(item), scriptLog.events[0].nativeObject);
    EXPECT_EQ(nullptr, scriptLog.events[0].value);

    // Disabled: nothing at all.
    order.clear();
    item->setEnabled(false);
    item->activate();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(1u, scriptLog.events.size());

    // An item made while no script engine is active sends nothing.
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&scriptLog, kScriptTypeNone));
    scriptLog.events.clear();
    MenuItemImage* plain = MenuItemImage::create();
    plain->setCallback([&order](Ref*) { order.push_back("plain"); });
    plain->activate();
    EXPECT_EQ((std::vector<std::string> {"plain"}), order);
    EXPECT_TRUE(scriptLog.events.empty());
}

TEST_F(MenuItemTest, RectIsTheUnscaledBoxInTheParentAndTheDescriptionNamesTheTag)
{
    MenuItemSprite* item = MenuItemSprite::create(sizedNode(40, 20), nullptr, nullptr);
    item->setPosition(100, 50);
    item->setScale(3);
    const Rect r = item->rect();
    // The middle anchor puts the origin half a size away from the position: 100 - 40 / 2 = 80 and
    // 50 - 20 / 2 = 40. The scale of 3 has no part in it.
    EXPECT_TRUE(r.equals(Rect(80, 40, 40, 20))) << r.origin.x << " " << r.origin.y;
    item->setTag(5);
    EXPECT_EQ("<MenuItem | tag = 5>", item->getDescription());
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(item->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
}

// ---- MenuItemLabel -----------------------------------------------------------------------------

TEST_F(MenuItemTest, LabelZoomsWhilePressedAndKeepsItsRestScaleWhenInterrupted)
{
    MenuItemLabel* item = enter(MenuItemLabel::create(TextNode::make("play")));
    // A rest scale other than 1 shows that the zoom is relative: pressed is 1.2 times the rest
    // scale, so 2 goes to 2.4.
    item->setScale(2);

    item->selected();
    EXPECT_TRUE(item->isSelected());
    // Partway through the zoom, so the scale lies strictly between rest and target. The next step
    // carries it past the end, where it must stay at 2.4.
    step(0.05f);
    EXPECT_GT(item->getScale(), 2.0f);
    EXPECT_LT(item->getScale(), 2.4f);
    step(0.1f);
    EXPECT_FLOAT_EQ(2.4f, item->getScale());

    // A press in the middle of the release zoom starts from the rest scale.
    item->unselected();
    EXPECT_FALSE(item->isSelected());
    step(0.05f);
    EXPECT_LT(item->getScale(), 2.4f);
    // The scale is now somewhere between 2 and 2.4. If the press took that as its rest scale, the
    // target would grow with repeated presses: from 2.2 it would be 2.64 instead of 2.4.
    item->selected();
    step(0.2f);
    EXPECT_FLOAT_EQ(2.4f, item->getScale());
    item->unselected();
    step(0.2f);
    // The final release returns to exactly 2, so neither the interrupted zoom nor the second press
    // altered the remembered scale.
    EXPECT_FLOAT_EQ(2.0f, item->getScale());
}

TEST_F(MenuItemTest, ActivatingALabelInMidZoomSnapsBackBeforeTheCallback)
{
    MenuItemLabel* item = enter(MenuItemLabel::create(TextNode::make("go")));
    float scaleSeen = 0;
    // Starts at -1, a count that cannot occur, so that a callback that did not run is told apart
    // from one that saw no actions.
    ssize_t actionsSeen = -1;
    // Both values are read inside the callback, because the order is the point: the scale must be
    // back and the zoom stopped before user code runs, not merely after activate returns.
    item->setCallback([&](Ref*) {
        scaleSeen = item->getScale();
        actionsSeen = actions->getNumberOfRunningActionsInTarget(item);
    });
    item->selected();
    step(0.05f);
    ASSERT_GT(item->getScale(), 1.0f);
    item->activate();
    EXPECT_FLOAT_EQ(1.0f, scaleSeen);
    EXPECT_EQ(0, actionsSeen);
}

TEST_F(MenuItemTest, DisabledLabelIsGreyIgnoresPressesAndGetsItsColourBack)
{
    TextNode* text = TextNode::make("quit");
    MenuItemLabel* item = enter(MenuItemLabel::create(text));
    item->setColor(Color3B(50, 60, 70));
    item->setEnabled(false);
    EXPECT_TRUE(item->getColor() == Color3B(126, 126, 126));
    // The grey is set on the item and reaches the text by colour cascading. The text's own colour
    // is white, so it displays the item's colour unchanged.
    EXPECT_TRUE(text->getDisplayedColor() == Color3B(126, 126, 126));
    // Disabling twice keeps the saved colour.
    item->setEnabled(false);

    item->selected();
    EXPECT_FALSE(item->isSelected());
    // Ignoring the press includes not starting a zoom, so the manager holds no action for the
    // item.
    EXPECT_EQ(0, actions->getNumberOfRunningActionsInTarget(item));

    item->setEnabled(true);
    EXPECT_TRUE(item->getColor() == Color3B(50, 60, 70));
    EXPECT_TRUE(text->getDisplayedColor() == Color3B(50, 60, 70));
}

TEST_F(MenuItemTest, LabelGivesTheItemItsSizeAndIsReplacedWithCleanup)
{
    TextNode* first = TextNode::make("abc");
    MenuItemLabel* item = MenuItemLabel::create(first);
    EXPECT_TRUE(item->getContentSize().equals(Size(30, 20)));
    // The item anchors its label at the corner, so that the label fills the item's box, which has
    // the same size.
    EXPECT_TRUE(first->getAnchorPoint().equals(Vec2(0, 0)));
    EXPECT_EQ(item, first->getParent());

    item->setString("abcdef");
    EXPECT_EQ("abcdef", first->getString());
    // The new text resizes the label, and the item must take that size over: 6 * 10 = 60 wide.
    EXPECT_TRUE(item->getContentSize().equals(Size(60, 20)));

    // The same label again changes nothing; another one takes its place.
    item->setLabel(first);
    EXPECT_EQ(item, first->getParent());
    TextNode* second = TextNode::make("x");
    item->setLabel(second);
    // The first label is only taken out of the item. The pool still holds a reference, so the
    // pointer can be read here.
    EXPECT_EQ(nullptr, first->getParent());
    EXPECT_EQ(second, item->getLabel());
    EXPECT_TRUE(item->getContentSize().equals(Size(10, 20)));

    // A label node without text: setString does nothing.
    item->setLabel(sizedNode(5, 5));
    // A plain node does not implement LabelProtocol, so there is no text to set, and the item
    // keeps its 5 x 5 size.
    item->setString("ignored");
    EXPECT_TRUE(item->getContentSize().equals(Size(5, 5)));
}

TEST_F(MenuItemTest, FontItemTakesTheClassDefaultsWhenMadeAndItsOwnSizeAfterwards)
{
    EXPECT_EQ(32, MenuItemFont::getFontSize());
    EXPECT_EQ("Marker Felt", MenuItemFont::getFontName());

    MenuItemFont* item = MenuItemFont::create("Play");
    ASSERT_NE(nullptr, item);
    auto* label = dynamic_cast<Label*>(item->getLabel());
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("Play", label->getString());
    EXPECT_EQ("Marker Felt", label->getSystemFontName());
    EXPECT_FLOAT_EQ(32, label->getSystemFontSize());
    EXPECT_EQ(32, item->getFontSizeObj());
    const Size small = item->getContentSize();
    EXPECT_GT(small.height, 0);
    // The item's area is that of its label, so each font change below must also resize the item.
    EXPECT_TRUE(small.equals(label->getContentSize()));

    item->setFontSizeObj(64);
    // The existing Label object is changed in place, so the pointer taken earlier still refers to
    // the item's label.
    EXPECT_FLOAT_EQ(64, label->getSystemFontSize());
    EXPECT_GT(item->getContentSize().height, small.height);
    EXPECT_TRUE(item->getContentSize().equals(label->getContentSize()));
    item->setFontNameObj("");
    EXPECT_EQ("", item->getFontNameObj());
    EXPECT_EQ("", label->getSystemFontName());

    // New defaults reach new items only.
    MenuItemFont::setFontSize(20);
    MenuItemFont::setFontName("");
    MenuItemFont* later = MenuItemFont::create("Quit");
    // The defaults are static and shared by the whole program, so they are put back right after
    // the item is made. Checking the item only afterwards also shows that it keeps its own copies.
    MenuItemFont::setFontSize(32);
    MenuItemFont::setFontName("Marker Felt");
    EXPECT_EQ(20, later->getFontSizeObj());
    EXPECT_EQ("", later->getFontNameObj());
    EXPECT_EQ(64, item->getFontSizeObj());
}

// ---- MenuItemSprite and MenuItemImage ----------------------------------------------------------

TEST_F(MenuItemTest, SpriteItemShowsTheImageOfItsState)
{
    struct Case
    {
        bool hasSelected, hasDisabled;
        const char* state;
        const char* visible; // normal, selected, disabled: 1 shown, 0 hidden, - absent
    };
    // The rows with absent images cover the fallbacks. A missing selected image leaves the normal
    // one on show while pressed, and a missing disabled image leaves the normal one while
    // disabled. With only a normal image, it stays visible in both states.
    const Case cases[] = {
        {true, true, "normal", "100"},
        {true, true, "pressed", "010"},
        {true, true, "released", "100"},
        {true, true, "disabled", "001"},
        {true, true, "enabled again", "100"},
        {true, false, "pressed", "01-"},
        {true, false, "disabled", "10-"},
        {false, true, "pressed", "1-0"},
        {false, true, "disabled", "0-1"},
        {false, false, "pressed", "1--"},
        {false, false, "disabled", "1--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + c.visible);
        // Each row builds its own images and item, so a state left by one row cannot affect the
        // next.
        Node* normal = sizedNode(30, 20);
        Node* selected = c.hasSelected ? sizedNode(30, 20) : nullptr;
        Node* disabled = c.hasDisabled ? sizedNode(30, 20) : nullptr;
        MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled);
        const std::string state = c.state;
        if (state == "pressed") {
            item->selected();
        } else if (state == "released") {
            item->selected();
            item->unselected();
        } else if (state == "disabled") {
            item->setEnabled(false);
        } else if (state == "enabled again") {
            item->setEnabled(false);
            item->setEnabled(true);
        }
        auto shown = [](Node* n) { return n ? (n->isVisible() ? '1' : '0') : '-'; };
        // Three characters in the order normal, selected, disabled, so the outcome compares
        // directly with the table: "01-" means normal hidden, selected shown, no disabled image.
        const std::string visible = {shown(normal), shown(selected), shown(disabled)};
        EXPECT_EQ(c.visible, visible);
    }
}

TEST_F(MenuItemTest, SpriteItemImagesAreTaggedChildrenAndReplacedSafely)
{
    Node* normal = sizedNode(30, 20);
    Node* selected = sizedNode(31, 21);
    Node* disabled = sizedNode(32, 22);
    MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled);
    // The normal image alone decides the item's size; the other two were made slightly larger so
    // that a mix-up would show.
    EXPECT_TRUE(item->getContentSize().equals(Size(30, 20)));
    EXPECT_EQ(normal, item->getChildByTag(MenuItemSprite::kNormalTag));
    EXPECT_EQ(selected, item->getChildByTag(MenuItemSprite::kSelectedTag));
    EXPECT_EQ(disabled, item->getChildByTag(MenuItemSprite::kDisabledTag));
    for (Node* image : {normal, selected, disabled})
        EXPECT_TRUE(image->getAnchorPoint().equals(Vec2(0, 0)));

    // An image its slot holds already, or the normal image in another slot,
    // changes nothing (it is not removed as the "old" one).
    item->setSelectedImage(selected);
    item->setDisabledImage(disabled);
    // A node can have only one parent and one tag, so the normal image cannot fill a second slot
    // as well. The call is ignored and the slot keeps what it had.
    item->setSelectedImage(normal);
    item->setDisabledImage(normal);
    EXPECT_EQ(3, item->getChildrenCount());
    EXPECT_EQ(selected, item->getSelectedImage());
    EXPECT_EQ(disabled, item->getDisabledImage());
    EXPECT_EQ(item, selected->getParent());

    // A new normal image replaces the old one and resizes the item.
    Node* bigger = sizedNode(50, 40);
    item->setNormalImage(bigger);
    EXPECT_EQ(nullptr, normal->getParent());
    EXPECT_TRUE(item->getContentSize().equals(Size(50, 40)));
    // Null empties the slot and removes its image, which leaves the normal and the disabled image
    // as children.
    item->setSelectedImage(nullptr);
    EXPECT_EQ(nullptr, selected->getParent());
    EXPECT_EQ(2, item->getChildrenCount());

    // Without a normal image only the flag changes.
    MenuItemSprite* empty = MenuItemSprite::create(nullptr, sizedNode(5, 5), nullptr);
    // The selected image is 5 x 5, but without a normal image the size stays zero.
    EXPECT_TRUE(empty->getContentSize().equals(Size(0, 0)));
    empty->selected();
    EXPECT_TRUE(empty->isSelected());
}

TEST_F(MenuItemTest, ImageItemLoadsItsFilesAndLeavesMissingOnesEmpty)
{
    MenuItemImage* item = MenuItemImage::create(kImage, "no-such-image.png");
    ASSERT_NE(nullptr, item);
    ASSERT_NE(nullptr, item->getNormalImage());
    // A file that cannot be loaded leaves its slot null and does not make the whole creation fail.
    EXPECT_EQ(nullptr, item->getSelectedImage());
    EXPECT_EQ(nullptr, item->getDisabledImage());
    EXPECT_TRUE(item->getContentSize().equals(item->getNormalImage()->getContentSize()));
    EXPECT_GT(item->getContentSize().width, 0);

    MenuItemImage* bare = MenuItemImage::create();
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(0, bare->getChildrenCount());
    EXPECT_TRUE(bare->getContentSize().equals(Size(0, 0)));

    // Frames become sprites in the matching slots.
    SpriteFrame* frame = SpriteFrame::create(kImage, Rect(0, 0, 8, 6));
    ASSERT_NE(nullptr, frame);
    bare->setNormalSpriteFrame(frame);
    // One frame may serve two slots, because each setter makes its own sprite from it; the sprites
    // are separate children that can be shown and hidden separately.
    bare->setDisabledSpriteFrame(frame);
    ASSERT_NE(nullptr, bare->getNormalImage());
    ASSERT_NE(nullptr, bare->getDisabledImage());
    EXPECT_TRUE(bare->getContentSize().equals(Size(8, 6)));
    // Disabling swaps the two sprites made from the frame, the same rule as for images given as
    // nodes.
    bare->setEnabled(false);
    EXPECT_FALSE(bare->getNormalImage()->isVisible());
    EXPECT_TRUE(bare->getDisabledImage()->isVisible());
}

// ---- MenuItemToggle ----------------------------------------------------------------------------

TEST_F(MenuItemTest, ToggleCyclesThroughItsSubItemsAndRefusesIndicesOutsideThem)
{
    MenuItemToggle* toggle = MenuItemToggle::create();
    EXPECT_EQ(MenuItemToggle::kNoIndex, toggle->getSelectedIndex());
    EXPECT_EQ(nullptr, toggle->getSelectedItem());
    // Nothing to show, nothing to move on to: activation only calls back.
    std::vector<unsigned int> seen;
    toggle->setCallback([&](Ref*) { seen.push_back(toggle->getSelectedIndex()); });
    toggle->activate();
    toggle->selected();
    // Index 0 is out of range while there are no sub-items, so the toggle goes on reporting
    // kNoIndex.
    toggle->setSelectedIndex(0);
    EXPECT_EQ(MenuItemToggle::kNoIndex, toggle->getSelectedIndex());

    // The text lengths differ so that the toggle's size tells which item is on show: "on" is 20
    // wide, "off" 30 and "auto" 40.
    MenuItemLabel* items[] = {MenuItemLabel::create(TextNode::make("on")),
                              MenuItemLabel::create(TextNode::make("off")),
                              MenuItemLabel::create(TextNode::make("auto"))};
    for (MenuItemLabel* item : items)
        toggle->addSubItem(item);
    // A null sub-item is ignored, so the count below is still 3.
    toggle->addSubItem(nullptr);
    EXPECT_EQ(3, toggle->getSubItems().size());
    // Adding sub-items selects nothing; the caller has to choose an index before something is
    // shown.
    EXPECT_EQ(MenuItemToggle::kNoIndex, toggle->getSelectedIndex());
    toggle->setSelectedIndex(0);

    // The item on show is a tagged child placed in the middle of the toggle,
    // which takes its size.
    EXPECT_EQ(items[0], toggle->getChildByTag(MenuItemToggle::kCurrentItemTag));
    EXPECT_TRUE(toggle->getContentSize().equals(Size(20, 20)));
    EXPECT_TRUE(items[0]->getPosition().equals(Vec2(10, 10)));

    // With three items, 3 is the first index past the end. Every index here is refused, and the
    // selection stays where it was and is not cleared.
    for (unsigned int index : {3u, 100u, MenuItemToggle::kNoIndex}) {
        toggle->setSelectedIndex(index);
        EXPECT_EQ(0u, toggle->getSelectedIndex()) << index;
        EXPECT_EQ(items[0], toggle->getSelectedItem());
    }

    // Each activation moves on (wrapping) before the callback sees the index.
    seen.clear();
    for (int i = 0; i < 4; ++i)
        toggle->activate();
    // From index 0 the activations go to 1, 2, back to 0 and on to 1, and the callback sees the
    // index after the move.
    EXPECT_EQ((std::vector<unsigned int> {1, 2, 0, 1}), seen);
    EXPECT_EQ(items[1], toggle->getSelectedItem());
    // Only the item on show is a child of the toggle. The others are kept in the sub-item list and
    // have no parent meanwhile.
    EXPECT_EQ(1, toggle->getChildrenCount());
    EXPECT_EQ(nullptr, items[0]->getParent());
    // The toggle has resized to "off", which is 3 * 10 = 30 wide.
    EXPECT_TRUE(toggle->getContentSize().equals(Size(30, 20)));
}

TEST_F(MenuItemTest, ReplacedSubItemsTakeTheOnShowOneOffAndLeaveNothingSelected)
{
    MenuItemToggle* toggle = MenuItemToggle::create();
    MenuItemLabel* old = MenuItemLabel::create(TextNode::make("old"));
    toggle->addSubItem(old);
    toggle->setSelectedIndex(0);
    ASSERT_EQ(old, toggle->getChildByTag(MenuItemToggle::kCurrentItemTag));

    Vector<MenuItem*> replacement;
    replacement.pushBack(MenuItemLabel::create(TextNode::make("a")));
    replacement.pushBack(MenuItemLabel::create(TextNode::make("b")));
    // The old item is also a child of the toggle, so replacing the list must remove it there too;
    // otherwise it would stay on show without being a sub-item.
    toggle->setSubItems(replacement);
    EXPECT_EQ(2, toggle->getSubItems().size());
    EXPECT_EQ(nullptr, old->getParent());
    EXPECT_EQ(0, toggle->getChildrenCount());
    // The old index 0 would fit the new list, but it is not carried over. The caller has to select
    // again, as done below.
    EXPECT_EQ(MenuItemToggle::kNoIndex, toggle->getSelectedIndex());
    EXPECT_EQ(nullptr, toggle->getSelectedItem());
    toggle->setSelectedIndex(0);
    EXPECT_EQ(replacement.at(0), toggle->getChildByTag(MenuItemToggle::kCurrentItemTag));

    toggle->setSubItems(Vector<MenuItem*>());
    EXPECT_EQ(0, toggle->getSubItems().size());
    EXPECT_EQ(0, toggle->getChildrenCount());
    EXPECT_EQ(nullptr, toggle->getSelectedItem());
}

TEST_F(MenuItemTest, TogglePassesPressesAndEnablingOnAndCleansItsSubItemsUp)
{
    MenuItemToggle* toggle = MenuItemToggle::create();
    // The extra references decide when things end: the toggle must die at a chosen moment below,
    // and the second item must outlive it to be examined.
    toggle->retain();
    MenuItemSprite* first = MenuItemSprite::create(sizedNode(10, 10), sizedNode(10, 10), nullptr);
    MenuItemSprite* second = MenuItemSprite::create(sizedNode(10, 10), nullptr, nullptr);
    second->retain();
    toggle->addSubItem(first);
    toggle->addSubItem(second);
    toggle->setSelectedIndex(0);

    toggle->selected();
    EXPECT_TRUE(toggle->isSelected());
    EXPECT_TRUE(first->isSelected());
    // Presses go only to the sub-item on show, whereas enabling and disabling below reach both of
    // them.
    EXPECT_FALSE(second->isSelected());
    toggle->unselected();
    EXPECT_FALSE(first->isSelected());

    toggle->setEnabled(false);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
    // A disabled toggle does not move on, so the index is still 0.
    toggle->activate();
    EXPECT_EQ(0u, toggle->getSelectedIndex());
    toggle->setEnabled(true);
    EXPECT_TRUE(second->isEnabled());

    // The sub-item not on show keeps its actions until the toggle goes.
    second->runAction(DelayTime::create(10));
    EXPECT_EQ(1, actions->getNumberOfRunningActionsInTarget(second));
    toggle->release();
    // The release above gave up the test's own reference and this drops the pool's, so the toggle
    // is destroyed here and cleans up its sub-items, including the one not on show.
    pool.clear();
    EXPECT_EQ(0, actions->getNumberOfRunningActionsInTarget(second));
    // Gives back the reference taken at the start, which kept the item alive for the check above.
    second->release();
}
