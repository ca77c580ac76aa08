// The text field: typing and backspace through the input-method dispatcher,
// the line feed that ends input, the delegate's refusals, the placeholder and
// its colour, secret entry, and the keyboard shown and hidden.

#include "kite/2d/label/TextFieldTTF.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/IMEDispatcher.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;

namespace {

// Text enters through the shared IMEDispatcher, which passes it on while a field is attached, and
// is read back in two forms: getString gives the typed text, while shown gives what the base Label
// displays, be it the text, the placeholder or bullets. The explicit Label:: in shown is needed to
// get past the field's own getString. A recorder can be set as the delegate; it logs the text and
// visit calls and answers true to refuse. Typing needs a successful attachWithIME first, and the
// fixture detaches the field before it releases it.
class Field : public TextFieldTTF
{
public:
    Field() { initWithPlaceHolder("name", "Arial", 20); }
    // What the label shows.
    const std::string& shown() const { return Label::getString(); }
};

// Records what it is asked and refuses what it is told to.
class TextFieldTTFRecorder : public TextFieldDelegate
{
public:
    // With all flags false the recorder lets everything through. True means a refusal, except for
    // drawsItself, where it tells the field that drawing has been taken care of.
    bool refuseAttach = false, refuseDetach = false, refuseLineFeed = false, refuseDelete = false, drawsItself = false;
    // The default is a control character that no test types, so no text is refused until a test
    // sets this.
    std::string refuseText = "\x01"; // refused insertion text
    std::vector<std::string> log;

    bool onTextFieldAttachWithIME(TextFieldTTF*) override { return refuseAttach; }
    bool onTextFieldDetachWithIME(TextFieldTTF*) override { return refuseDetach; }
    bool onTextFieldInsertText(TextFieldTTF*, const char* text, size_t len) override
    {
        // The text comes with a length, so the string is built from both and does not rely on a
        // terminating zero.
        const std::string t(text, len);
        log.push_back("insert " + t);
        // A lone line feed is answered by its own flag; other text is refused only when the whole
        // piece equals refuseText.
        return t == "\n" ? refuseLineFeed : t == refuseText;
    }
    bool onTextFieldDeleteBackward(TextFieldTTF*, const char* text, size_t len) override
    {
        log.push_back("delete " + std::string(text, len));
        return refuseDelete;
    }
    bool onVisit(TextFieldTTF*, Renderer*, const Mat4&, uint32_t) override
    {
        log.push_back("visit");
        return drawsItself;
    }
};

class TextFieldTTFTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be checked
        // here before the view is touched.
        if (HasFatalFailure())
            return;
        ensureDirectorHasTestView();
        view = static_cast<TestGLView*>(Director::getInstance()->getOpenGLView());
        // The view belongs to the Director and may still carry the flag from an earlier test.
        view->keyboardOpen = false;
    }

    void TearDown() override
    {
        // Detaching comes first so that the dispatcher lets go of the field before release can
        // free it.
        field.detachWithIME();
        field.release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLTestFixture::TearDown();
    }

    static void type(const std::string& text)
    {
        IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
    }

    TestGLView* view = nullptr;
    // The field is reference counted, so it lives on the heap. The fixture holds the reference
    // that new gives and returns it in TearDown.
    Field& field = *new Field();
};

} // namespace

TEST_F(TextFieldTTFTest, TypingThroughTheDispatcherUntilALineFeed)
{
    EXPECT_EQ("name", field.shown());
    EXPECT_EQ("", field.getString());
    ASSERT_TRUE(field.attachWithIME());
    EXPECT_TRUE(view->keyboardOpen);
    EXPECT_TRUE(IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME());

    // Only "ab" is inserted: the line feed ends input, and the "cd" after it is dropped along with
    // it.
    type(std::string("ab\ncd", 5));
    EXPECT_EQ("ab", field.getString());
    EXPECT_EQ("ab", field.getContentText());
    EXPECT_EQ("ab", field.shown());
    EXPECT_EQ(2, field.getCharCount());
    EXPECT_FALSE(view->keyboardOpen);
    EXPECT_FALSE(IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME());
    type("x"); // detached: dropped
    EXPECT_EQ("ab", field.getString());
    // The line feed has detached the field already, so there is nothing left to detach and the
    // answer is false.
    EXPECT_FALSE(field.detachWithIME());
}

TEST_F(TextFieldTTFTest, DelegateRefusals)
{
    TextFieldTTFRecorder delegate;
    field.setDelegate(&delegate);

    delegate.refuseAttach = true;
    EXPECT_FALSE(field.attachWithIME());
    // The delegate is asked before the keyboard opens, so a refusal leaves it closed.
    EXPECT_FALSE(view->keyboardOpen);
    delegate.refuseAttach = false;
    ASSERT_TRUE(field.attachWithIME());

    // A lone line feed the delegate takes inserts nothing and keeps input.
    delegate.refuseLineFeed = true;
    type("\n");
    EXPECT_EQ(std::vector<std::string> {"insert \n"}, delegate.log);
    EXPECT_TRUE(view->keyboardOpen);

    // Refusing the text before a line feed also keeps the field attached.
    delegate.refuseLineFeed = false;
    delegate.refuseText = "ab";
    // The part before the line feed, "ab", is offered first. Once it is refused the line feed is
    // not acted on either, so input goes on.
    type("ab\n");
    EXPECT_EQ("", field.getString());
    EXPECT_TRUE(IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME());

    delegate.refuseDetach = true;
    EXPECT_FALSE(field.detachWithIME());
    EXPECT_TRUE(view->keyboardOpen);
    delegate.refuseDetach = false;

    type("hi");
    delegate.refuseDelete = true;
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    EXPECT_EQ("hi", field.getString());
    // The delegate is asked before anything is removed and is given just the character about to
    // go, "i", not the whole text.
    EXPECT_EQ("delete i", delegate.log.back());

    // A lone line feed nobody takes detaches.
    type("\n");
    EXPECT_FALSE(view->keyboardOpen);
    EXPECT_EQ("hi", field.getString());
}

TEST_F(TextFieldTTFTest, BackspaceRemovesWholeCharacters)
{
    // Deletion steps back over UTF-8 continuation bytes until it has passed a lead byte. For the
    // two CJK characters that is 87, 96 and then e6, so three bytes go. Three stray continuation
    // bytes have no lead byte, so the walk ends at the start and takes them all.
    const struct
    {
        const char* text;
        const char* after;
    } cases[] = {
        {"a\xc3\xa9", "a"}, // é is two bytes
        {"\xe4\xb8\xad\xe6\x96\x87", "\xe4\xb8\xad"}, // two CJK characters
        {"ab", "a"},
        {"\x80\x80\x80", ""}, // stray continuation bytes go together
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        field.setString(c.text);
        field.deleteBackward();
        EXPECT_EQ(c.after, field.getString());
    }
    // The last character gone: the placeholder is back in its colour.
    field.setTextColor(Color4B(1, 2, 3, 255));
    field.setString("\xc3\xa9");
    EXPECT_EQ(Color4B(1, 2, 3, 255), field.getTextColor());
    field.deleteBackward();
    EXPECT_EQ("", field.getString());
    EXPECT_EQ(0, field.getCharCount());
    EXPECT_EQ("name", field.shown());
    EXPECT_EQ(Color4B(127, 127, 127, 255), field.getTextColor());
    field.deleteBackward(); // nothing left: nothing happens
    EXPECT_EQ("name", field.shown());
}

TEST_F(TextFieldTTFTest, SecretEntryShowsOneBulletPerByte)
{
    field.setString("\xe4\xb8\xad\xe6\x96\x87");
    field.setSecureTextEntry(true);
    EXPECT_TRUE(field.isSecureTextEntry());
    std::string bullets;
    // Two characters of three bytes each make six bullets, while getCharCount still says 2. The
    // hidden text itself is unchanged.
    for (int i = 0; i < 6; ++i)
        bullets += "\xe2\x80\xa2";
    EXPECT_EQ(bullets, field.shown());
    EXPECT_EQ("\xe4\xb8\xad\xe6\x96\x87", field.getString());
    EXPECT_EQ(2, field.getCharCount());
    field.setSecureTextEntry(false);
    EXPECT_EQ("\xe4\xb8\xad\xe6\x96\x87", field.shown());
}

TEST_F(TextFieldTTFTest, PlaceholderAndItsColour)
{
    field.setTextColor(Color4B(10, 10, 10, 255));
    // The placeholder is showing, so the new text colour is only stored and the current colour
    // stays the placeholder's grey. The stored colour appears once there is text.
    EXPECT_EQ(Color4B(127, 127, 127, 255), field.getTextColor());
    field.setColorSpaceHolder(Color3B(10, 20, 30));
    EXPECT_EQ(Color4B(10, 20, 30, 255), field.getColorSpaceHolder());
    // A new placeholder colour takes effect at once while the placeholder is showing; the
    // three-part form gets an alpha of 255.
    EXPECT_EQ(Color4B(10, 20, 30, 255), field.getTextColor());
    field.setPlaceHolder("who");
    EXPECT_EQ("who", field.shown());
    EXPECT_EQ("who", field.getPlaceHolder());

    field.setString("me");
    EXPECT_EQ(Color4B(10, 10, 10, 255), field.getTextColor());
    // With text on show, the new placeholder and its colour are only kept. They appear when the
    // string becomes empty below.
    field.setColorSpaceHolder(Color4B(1, 1, 1, 1));
    field.setPlaceHolder("nobody");
    EXPECT_EQ("me", field.shown());
    EXPECT_EQ(Color4B(10, 10, 10, 255), field.getTextColor());
    field.setString("");
    EXPECT_EQ("nobody", field.shown());
    EXPECT_EQ(Color4B(1, 1, 1, 1), field.getTextColor());
}

TEST_F(TextFieldTTFTest, DelegateMayDrawTheFieldItself)
{
    TextFieldTTFRecorder delegate;
    field.setDelegate(&delegate);
    Renderer* renderer = Director::getInstance()->getRenderer();
    delegate.drawsItself = true;
    field.visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(std::vector<std::string> {"visit"}, delegate.log);
    delegate.drawsItself = false;
    field.visit(renderer, Mat4::IDENTITY, 0);
    renderer->clean();
    // One entry per visit: the delegate is asked again each time, so its answer can change from
    // one frame to the next.
    EXPECT_EQ(2u, delegate.log.size());
}
