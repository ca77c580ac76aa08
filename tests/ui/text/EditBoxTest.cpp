// Edit boxes: the background they need, the font rules, editing through the
// platform's native field with the soft keyboard, the script events in
// their order, the length limit in UTF-16 units, the view's slide away from
// the keyboard, and the labels that show the text while not editing.

#include "kite/2d/label/Label.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/base/Log.h"
#include "kite/base/ScriptSupport.h"
#include "kite/platform/linux/KTSoftKeyboard.h"
#include "kite/scripting/lua/convert/tolua_fix.h"
#include "kite/platform/linux/KTTextFieldLinux.h"
#include "kite/ui/text/UIEditBox.h"
#include "kite/ui/text/UIEditBoxImplLinux.h"
#include "kite/ui/UIScale9Sprite.h"
#include "tests/base/RecordingScriptEngine.h"
#include "tests/support/LuaTestHarness.h"
#include "tests/ui/UIBarTestSupport.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using namespace kite::ui;
using kite::test::RecordingScriptEngine;
using kite::test::ScriptEngineLog;
using kite::test::uiBarData;

namespace {

// The sink installed through `setLogConsoleSink` is a plain function and cannot capture, so it
// finds its target here. The pointer refers to a vector local to one test and must go back to null
// before that vector dies; while it is null, lines are dropped.
std::vector<std::string>* editBoxLogLines = nullptr;

void editBoxLogSink(const char* line)
{
    if (editBoxLogLines)
        editBoxLogLines->push_back(line);
}

// Fixture for tests that drive a box through the simulated soft keyboard. The keyboard's state is
// static and the script engine belongs to a singleton, so both outlive a test and have to be put
// back around each one.
class EditBoxTest : public kite::test::UITestFixture
{
protected:
    void SetUp() override
    {
        UITestFixture::SetUp();
        KTSoftKeyboard::reset();
    }

    void TearDown() override
    {
        // The keyboard is dismissed while the scene and its boxes still exist, before the base
        // tears them down. The engine goes too, because it holds a pointer to `scriptLog`, which
        // dies with this fixture.
        KTSoftKeyboard::dismiss();
        KTSoftKeyboard::reset();
        ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
        UITestFixture::TearDown();
    }

    // A 100 x 30 box whose bottom-left corner is at `corner`, in the scene.
    EditBox* addBox(const Vec2& corner = Vec2(20, 100))
    {
        // ASSERT_NE cannot be used in a function that returns a value, so a failed creation is
        // recorded with EXPECT and handed on as null. Callers assert on the result before using
        // it.
        EditBox* box = EditBox::create(Size(100, 30), uiBarData("slider-bar.png"));
        EXPECT_NE(nullptr, box);
        if (!box)
            return nullptr;
        // With the anchor at (0, 0) the position is the bottom-left corner. The default box covers
        // x 20 to 120 and y 100 to 130, so the taps at (60, 115) in the tests below land inside
        // it.
        box->setAnchorPoint(Vec2(0, 0));
        box->setPosition(corner);
        scene->addChild(box);
        return box;
    }

    // Both casts are unchecked: they hold only while the box's implementation and its native field
    // are the Linux ones.
    static EditBoxImplLinux* impl(EditBox* box) { return static_cast<EditBoxImplLinux*>(box->getImpl()); }
    static KTTextFieldLinux* field(EditBox* box) { return static_cast<KTTextFieldLinux*>(impl(box)->getTextField()); }

    // Events as "name" strings, after checking each one's record.
    std::vector<std::string> names(EditBox* box, int handler) const
    {
        // Records of other types are skipped, not reported. A wrong handler, source or class name
        // fails the test but still adds the name, so the caller's comparison shows the full
        // sequence.
        std::vector<std::string> out;
        for (const auto& event : scriptLog.events) {
            if (event.type != kCommonEvent)
                continue;
            EXPECT_EQ(handler, event.handler);
            EXPECT_EQ(box, event.source);
            EXPECT_EQ("", event.className);
            out.push_back(event.name);
        }
        return out;
    }

    // The engine writes into this fixture's `scriptLog`. A test that wants its events recorded
    // must call this before the actions it checks.
    void installEngine() { ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&scriptLog)); }

    ScriptEngineLog scriptLog;
};

using Names = std::vector<std::string>;

TEST_F(EditBoxTest, CreationNeedsABackground)
{
    // The cast picks the sprite overload, since a bare nullptr would also fit a string parameter.
    // The next line covers the other route, a frame name that resolves to nothing.
    EXPECT_EQ(nullptr, EditBox::create(Size(100, 30), static_cast<Scale9Sprite*>(nullptr)));
    EXPECT_EQ(nullptr, EditBox::create(Size(100, 30), "no-such-frame.png", Widget::TextureResType::SPRITE_FRAME));

    EditBox* box = EditBox::create(Size(100, 30), Scale9Sprite::create(uiBarData("slider-bar.png")));
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("EditBox", box->getDescription());
    EXPECT_STREQ("", box->getText());
    // With no limit set the box reports 0 while the implementation holds -1. The two differ in
    // effect: the length test below shows that an explicit limit of 0 refuses new text, while -1
    // lets it grow.
    EXPECT_EQ(0, box->getMaxLength());
    EXPECT_EQ(-1, impl(box)->getMaxLength());
    box->setText(nullptr);
    box->setPlaceHolder(nullptr);
    EXPECT_STREQ("", box->getText());
    EXPECT_STREQ("", box->getPlaceHolder());
}

TEST_F(EditBoxTest, AFontReachesTheFieldOnlyWithBothNameAndSize)
{
    EditBox* box = addBox();
    ASSERT_NE(nullptr, box);
    Label* label = impl(box)->getLabel();
    Label* placeholder = impl(box)->getPlaceholderLabel();

    // The name alone changes neither the field nor the label; the size completes the pair and both
    // arrive together.
    box->setFontName("Serif");
    EXPECT_EQ("", field(box)->getFontName());
    EXPECT_EQ("", label->getSystemFontName());
    box->setFontSize(20);
    EXPECT_EQ("Serif", field(box)->getFontName());
    EXPECT_FLOAT_EQ(20.0f, field(box)->getFontSize());
    EXPECT_EQ("Serif", label->getSystemFontName());
    EXPECT_FLOAT_EQ(20.0f, label->getSystemFontSize());

    // The placeholder takes its pair in the opposite order, size first, to show that either order
    // works. The last check makes sure the placeholder's font does not replace the field's own.
    box->setPlaceholderFontSize(14);
    box->setPlaceholderFontName("Mono");
    EXPECT_EQ("Mono", placeholder->getSystemFontName());
    EXPECT_FLOAT_EQ(14.0f, placeholder->getSystemFontSize());
    EXPECT_EQ("Serif", field(box)->getFontName());
}

TEST_F(EditBoxTest, TheNativeFieldFollowsTheBoxOnTheScreen)
{
    EditBox* box = addBox(Vec2(20, 100));
    ASSERT_NE(nullptr, box);
    // View points, origin top-left: the box's top-left corner.
    EXPECT_TRUE(field(box)->getFrame().equals(Rect(20, 256 - 130, 100, 30)));

    // Moving the box itself updates the field at once, with no frame in between: the top edge is
    // now 50 + 30 = 80, giving y = 176.
    box->setPosition(Vec2(40, 50));
    EXPECT_TRUE(field(box)->getFrame().equals(Rect(40, 256 - 80, 100, 30)));
    // A move of the parent is caught up within a tenth of a second.
    scene->setPosition(Vec2(10, 0));
    // Seven frames of 1/60 s are about 0.117 s, just past the tenth of a second. The parent's
    // shift of 10 takes x from 40 to 50.
    frames(7);
    EXPECT_TRUE(field(box)->getFrame().equals(Rect(50, 256 - 80, 100, 30)));
    box->setContentSize(Size(60, 20));
    EXPECT_EQ(kite::test::uiBarExtent(Size(60, 20)), kite::test::uiBarExtent(field(box)->getFrame().size));
}

TEST_F(EditBoxTest, KeyboardSettingsMapOntoTheField)
{
    EditBox* box = addBox();
    ASSERT_NE(nullptr, box);
    const struct
    {
        int mode;
        int keyboard;
    } modes[] = {{0, 0}, {1, 7}, {2, 8}, {3, 5}, {4, 3}, {5, 8}, {6, 0}, {99, 0}};
    // The values are cast from plain integers so that the table can hold one outside its run, 99,
    // which must fall back to keyboard type 0.
    for (const auto& row : modes) {
        box->setInputMode(static_cast<EditBox::InputMode>(row.mode));
        EXPECT_EQ(row.keyboard, field(box)->getKeyboardType()) << "mode " << row.mode;
    }
    const struct
    {
        int type;
        int key;
    } returns[] = {{0, 0}, {1, 9}, {2, 7}, {3, 6}, {4, 1}, {42, 0}};
    // As with the modes, the out-of-run value 42 falls back to key type 0.
    for (const auto& row : returns) {
        box->setReturnType(static_cast<EditBox::KeyboardReturnType>(row.type));
        EXPECT_EQ(row.key, field(box)->getReturnKeyType()) << "return type " << row.type;
    }
    // Flags add up.
    box->setInputFlag(EditBox::InputFlag::SENSITIVE);
    // All three flags are checked only after the last call, so a flag that cleared an earlier one
    // would show up here.
    box->setInputFlag(EditBox::InputFlag::INITIAL_CAPS_SENTENCE);
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    EXPECT_TRUE(field(box)->isAutocorrectionDisabled());
    EXPECT_EQ(NativeTextField::CAPITALIZE_SENTENCES, field(box)->getAutocapitalizationType());
    EXPECT_TRUE(field(box)->isSecureTextEntry());
}

TEST_F(EditBoxTest, EditingThroughTheFieldSendsTheEventsInOrder)
{
    installEngine();
    EditBox* box = addBox();
    ASSERT_NE(nullptr, box);
    box->setPlaceHolder("name");
    box->registerScriptEditBoxHandler(7);
    Label* label = impl(box)->getLabel();
    Label* placeholder = impl(box)->getPlaceholderLabel();
    // An empty, idle box shows its placeholder and hides the text label. During editing the native
    // field takes over, and afterwards the label returns if there is text.
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ("name", placeholder->getString());

    touches.tap(Vec2(60, 115));
    EXPECT_TRUE(KTSoftKeyboard::isShown());
    EXPECT_EQ(field(box), KTSoftKeyboard::getFirstResponder());
    EXPECT_TRUE(impl(box)->isEditing());
    EXPECT_FALSE(field(box)->isHidden());
    EXPECT_FALSE(placeholder->isVisible());

    // One "changed" is sent per edit, not per character: "ab", "c" and the deletion make three.
    KTSoftKeyboard::typeText("ab");
    KTSoftKeyboard::typeText("c");
    KTSoftKeyboard::deleteBackward();
    EXPECT_STREQ("ab", box->getText());
    // A newline ends editing instead of entering the text. It adds no "changed" and leaves "ab" as
    // it was.
    KTSoftKeyboard::typeText("\n");
    EXPECT_FALSE(KTSoftKeyboard::isShown());
    EXPECT_FALSE(impl(box)->isEditing());
    EXPECT_TRUE(field(box)->isHidden());
    EXPECT_TRUE(label->isVisible());
    EXPECT_FALSE(placeholder->isVisible());
    EXPECT_EQ("ab", label->getString());
    EXPECT_EQ((Names {"began", "changed", "changed", "changed", "ended", "return"}), names(box, 7));

    // Leaving the scene ends editing too, with both events.
    scriptLog.events.clear();
    touches.tap(Vec2(60, 115));
    // The extra reference keeps the box alive after it leaves the scene, so its field and events
    // can still be inspected.
    box->retain();
    box->removeFromParent();
    EXPECT_FALSE(KTSoftKeyboard::isShown());
    EXPECT_FALSE(field(box)->isInView());
    EXPECT_EQ((Names {"began", "ended", "return"}), names(box, 7));

    // Registering a new handler gives up the old one, so 7 is removed at once. Handler 8 goes when
    // the box itself is destroyed, which is checked a frame after the release.
    box->registerScriptEditBoxHandler(8);
    EXPECT_EQ(std::vector<int> {7}, scriptLog.removedHandlers);
    box->release();
    frame();
    EXPECT_EQ((std::vector<int> {7, 8}), scriptLog.removedHandlers);
}

TEST_F(EditBoxTest, TheLuaHandlerHearsTheEventNameAndTheBox)
{
    kite::test::LuaTestHarness lua;
    ASSERT_EQ("", lua.run(R"(
        heard = {}
        function onEditBox(name, box) heard[#heard + 1] = name .. ' ' .. tolua.type(box) end
    )"));
    // The function is pushed on the Lua stack, turned into a handler number by reference, and the
    // stack is then emptied. Zero stands for no handler, which is also what the box reports after
    // unregistering.
    lua_getglobal(lua.state(), "onEditBox");
    const int handler = toluafix_ref_function(lua.state(), -1, 0);
    lua_settop(lua.state(), 0);
    ASSERT_NE(0, handler);

    EditBox* box = addBox();
    ASSERT_NE(nullptr, box);
    box->registerScriptEditBoxHandler(handler);
    touches.tap(Vec2(60, 115));
    KTSoftKeyboard::typeText("q");
    KTSoftKeyboard::pressReturn();
    // The box reaches Lua typed as its base `kt.Ref`, so that is the name the script sees.
    EXPECT_EQ("began kt.Ref,changed kt.Ref,ended kt.Ref,return kt.Ref", lua.eval("table.concat(heard, ',')"));
    box->unregisterScriptEditBoxHandler();
    EXPECT_EQ(0, box->getScriptEditBoxHandler());
}

TEST_F(EditBoxTest, ABoxDestroyedWhileEditingTakesTheKeyboardDown)
{
    installEngine();
    KTSoftKeyboard::setFrame(Rect(0, 0, 256, 300));
    // A bystander in the scene: text typed after the editing box is gone must not end up in it.
    EditBox* other = addBox(Vec2(20, 20));
    EditBox* box = EditBox::create(Size(100, 30), uiBarData("slider-bar.png"));
    ASSERT_NE(nullptr, box);
    ASSERT_NE(nullptr, other);
    // Taken before the frame, so that this is the reference keeping the box alive and the later
    // release destroys it in the middle of editing.
    box->retain();
    frame();
    box->registerScriptEditBoxHandler(5);
    // The box was never added to the scene, so no tap can reach it; the keyboard is opened through
    // the implementation instead.
    box->getImpl()->openKeyboard();
    ASSERT_TRUE(KTSoftKeyboard::isShown());
    box->release();
    EXPECT_FALSE(KTSoftKeyboard::isShown());
    EXPECT_EQ(nullptr, KTSoftKeyboard::getFirstResponder());
    EXPECT_EQ(std::vector<int> {5}, scriptLog.removedHandlers);
    KTSoftKeyboard::typeText("x");
    EXPECT_STREQ("", other->getText());
}

TEST_F(EditBoxTest, NoHandlerMeansNoEvents)
{
    // The engine is installed so that the silence can only come from the missing handler. The text
    // itself must still change.
    installEngine();
    EditBox* box = addBox();
    ASSERT_NE(nullptr, box);
    touches.tap(Vec2(60, 115));
    KTSoftKeyboard::typeText("x");
    KTSoftKeyboard::pressReturn();
    EXPECT_STREQ("x", box->getText());
    EXPECT_TRUE(names(box, 0).empty());
}

TEST_F(EditBoxTest, LengthLimitCountsUtf16Units)
{
    EditBox* box = addBox();
    ASSERT_NE(nullptr, box);
    // Each row replaces `length` units at `location` with `typed`. The new length is the old one
    // minus the range plus the typed units, so "abcde" with one unit swapped for "xyz" would be 7,
    // over 5. Text already over its limit may still shrink: with limit 0, deleting one unit of
    // "ab" passes although one remains.
    const struct
    {
        int max;
        const char* start;
        size_t location, length;
        const char* typed;
        bool allowed;
    } cases[] = {
        {5, "abcde", 5, 0, "x", false},
        {5, "abcde", 1, 2, "y", true}, // 5 - 2 + 1
        {5, "abcde", 1, 1, "xyz", false}, // 5 - 1 + 3
        {0, "ab", 2, 0, "c", false},
        {0, "ab", 1, 1, "", true}, // deleting is allowed above the limit
        {2, "abcd", 0, 2, "x", true},
        {2, "abcd", 0, 1, "xy", false},
        {-1, "abcde", 5, 0, "fghij", true},
        {2, "", 0, 0, "\xF0\x9F\x98\x80", true}, // one character, two units
        {2, "\xF0\x9F\x98\x80", 2, 0, "a", false},
        {1, "", 0, 0, "\xC3\xA9", true}, // two bytes, one unit
        {9, "ab", 1, 5, "x", false}, // a range past the end
        {9, "ab", 2, 0, "\xC3", false}, // not UTF-8
    };
    // Each row starts its own editing session with the tap and ends it with return, so no
    // selection or keyboard state carries over. A refused edit must leave the text untouched.
    for (const auto& c : cases) {
        box->setMaxLength(c.max);
        box->setText(c.start);
        touches.tap(Vec2(60, 115));
        ASSERT_EQ(field(box), KTSoftKeyboard::getFirstResponder());
        const std::string before = box->getText();
        EXPECT_EQ(c.allowed, KTSoftKeyboard::replaceSelection(c.location, c.length, c.typed))
            << c.max << " '" << c.start << "' " << c.location << "+" << c.length << " '" << c.typed << "'";
        if (!c.allowed)
            EXPECT_EQ(before, box->getText());
        KTSoftKeyboard::pressReturn();
    }
    // The limit of the last row is still in force here, hence 9; the next step lifts it with -1.
    EXPECT_EQ(9, box->getMaxLength());

    // Deleting a character outside the basic plane takes both its units.
    box->setMaxLength(-1);
    // The text is three UTF-16 units long, one for the letter and two for the last character. A
    // single deletion must leave one unit, not half a pair.
    box->setText("a\xF0\x9F\x98\x80");
    touches.tap(Vec2(60, 115));
    KTSoftKeyboard::deleteBackward();
    EXPECT_STREQ("a", box->getText());
}

TEST_F(EditBoxTest, TheViewSlidesAwayFromTheKeyboard)
{
    EditBox* low = addBox(Vec2(20, 100));
    EditBox* lower = addBox(Vec2(20, 20));
    ASSERT_NE(nullptr, low);
    ASSERT_NE(nullptr, lower);
    // The keyboard is 300 points high, so it covers both boxes. The slide a box asks for is the
    // keyboard's height less the box's bottom edge plus 4: 300 - 100 + 4 = 204 for the first and
    // 300 - 20 + 4 = 284 for the second.
    KTSoftKeyboard::setFrame(Rect(0, 0, 256, 300 - 0.0f));

    touches.tap(Vec2(60, 115));
    EXPECT_FLOAT_EQ(204.0f, low->getAdjustHeight());
    EXPECT_FLOAT_EQ(204.0f, KTSoftKeyboard::getViewSlide());
    // The other box heard the notice too but is not editing: no slide of its own.
    EXPECT_FLOAT_EQ(284.0f, lower->getAdjustHeight());
    EXPECT_EQ(1, KTSoftKeyboard::getSlideCount());

    // A second box tapped while the keyboard is up: the notice comes again
    // on the next frame, and the view slides for it.
    touches.tap(Vec2(60, 35));
    EXPECT_TRUE(KTSoftKeyboard::isShown());
    // The view still stands where the first box put it, because the repeated notice has not
    // arrived yet.
    EXPECT_FLOAT_EQ(204.0f, KTSoftKeyboard::getViewSlide());
    frame();
    EXPECT_FLOAT_EQ(284.0f, KTSoftKeyboard::getViewSlide());

    KTSoftKeyboard::pressReturn();
    EXPECT_FALSE(KTSoftKeyboard::isShown());
    EXPECT_FLOAT_EQ(0.0f, KTSoftKeyboard::getViewSlide());
    // Closing the keyboard returns the view to 0 but does not clear the height the box worked out.
    EXPECT_FLOAT_EQ(284.0f, lower->getAdjustHeight());
}

TEST_F(EditBoxTest, ABoxAboveTheKeyboardDoesNotSlideTheView)
{
    EditBox* box = addBox(Vec2(20, 100));
    ASSERT_NE(nullptr, box);
    // The keyboard's top at 50 is below the box's bottom edge at 100, so the height comes out as
    // 0, not negative. The slide count shows that no slide was even requested.
    KTSoftKeyboard::setFrame(Rect(0, 0, 256, 50));
    touches.tap(Vec2(60, 115));
    EXPECT_TRUE(KTSoftKeyboard::isShown());
    EXPECT_FLOAT_EQ(0.0f, box->getAdjustHeight());
    EXPECT_EQ(0, KTSoftKeyboard::getSlideCount());
    KTSoftKeyboard::dismiss();
    EXPECT_FALSE(KTSoftKeyboard::isShown());
    EXPECT_FLOAT_EQ(0.0f, KTSoftKeyboard::getViewSlide());
}

TEST_F(EditBoxTest, IdleLabelsShowMaskedWrappedAndCleanText)
{
    EditBox* box = addBox();
    ASSERT_NE(nullptr, box);
    Label* label = impl(box)->getLabel();

    // The literal is split because a hex escape takes in as many hex digits as follow, and the "b"
    // would be read as part of it. The three-byte character after each letter is dropped from both
    // the stored text and the label.
    box->setText("a\xEF\xBF\xBC"
                 "b\xEF\xBF\xBC");
    EXPECT_STREQ("ab", box->getText());
    EXPECT_EQ("ab", label->getString());

    box->setText("ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab");
    // The label wraps at 90 points, ten less than the width of the box.
    EXPECT_FLOAT_EQ(90.0f, label->getDimensions().width);

    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    box->setText("ab");
    EXPECT_EQ("\xE2\x97\x8F\xE2\x97\x8F", label->getString());
    // One character of two UTF-8 bytes shows two marks: the mask has one mark per byte, not per
    // character.
    box->setText("\xC3\xA9");
    EXPECT_EQ("\xE2\x97\x8F\xE2\x97\x8F", label->getString());
    box->setText("");
    EXPECT_EQ("", label->getString());
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(impl(box)->getPlaceholderLabel()->isVisible());
}

TEST_F(EditBoxTest, TheIdleTextDrawsInTheScene)
{
    EditBox* box = addBox(Vec2(20, 100));
    ASSERT_NE(nullptr, box);
    box->setFont("", 24);
    // Counts near-white pixels over the box's height, leaving out 5 points at the left and right
    // ends. The added 0.5 samples at pixel centres.
    auto whitePixels = [this] {
        int count = 0;
        for (int y = 100; y < 130; ++y) {
            for (int x = 25; x < 115; ++x) {
                const auto p = pixelAt(Vec2(x + 0.5f, y + 0.5f));
                if (p[0] > 200 && p[1] > 200 && p[2] > 200)
                    ++count;
            }
        }
        return count;
    };
    frame();
    // The background may hold near-white pixels of its own, so the text is judged by the increase
    // over this count, not by the total.
    const int before = whitePixels();
    box->setText("WWW");
    frame();
    EXPECT_GT(whitePixels(), before + 20);
}

TEST_F(EditBoxTest, SecureTextIsNeverLogged)
{
    std::vector<std::string> lines;
    const LogConsoleSink previous = getLogConsoleSink();
    // The target is set before the sink is installed, and at the end the sink is swapped out
    // before the target is cleared. The previous sink is kept so that later tests log as before.
    editBoxLogLines = &lines;
    setLogConsoleSink(&editBoxLogSink);

    const char* secret = "s3cretPW";
    installEngine();
    EditBox* box = addBox();
    ASSERT_NE(nullptr, box);
    box->registerScriptEditBoxHandler(3);
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    // The limit is shorter than the password, so typing it and replacing with it are refused. This
    // runs the refusal path as well as the accepted deletion, and neither may log the text.
    box->setMaxLength(4);
    box->setText(secret);
    touches.tap(Vec2(60, 115));
    KTSoftKeyboard::typeText(secret);
    KTSoftKeyboard::deleteBackward();
    KTSoftKeyboard::replaceSelection(0, 1, secret);
    KTSoftKeyboard::pressReturn();
    frame();
    box->removeFromParent();
    frame();

    setLogConsoleSink(previous);
    editBoxLogLines = nullptr;
    for (const std::string& line : lines) {
        EXPECT_EQ(std::string::npos, line.find("s3cret")) << line;
        // This shorter piece from the middle also catches a log line that lost the first or last
        // letters of the password.
        EXPECT_EQ(std::string::npos, line.find("3cre")) << line;
    }
}

} // namespace
