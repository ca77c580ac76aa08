// The in-scene text field: typing through the input-method dispatcher with
// its placeholder, length limit and password mask; attach, detach, insert
// and delete events, at most one of each kind a frame; touches that attach
// and detach; the touch area; clones; and no typed text in the log.

#include "kite/2d/label/Label.h"
#include "kite/base/IMEDispatcher.h"
#include "kite/base/Log.h"
#include "kite/base/ObjectFactory.h"
#include "kite/ui/text/UITextField.h"
#include "tests/ui/UIBarTestSupport.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace kite;
using namespace kite::ui;
using kite::test::uiBarExtent;

namespace {

const char* const kTextFieldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Every line logged while a test runs.
std::vector<std::string>* textFieldLogLines = nullptr;

void textFieldLogSink(const char* line)
{
    if (textFieldLogLines)
        textFieldLogLines->push_back(line);
}

class TextFieldTest : public kite::test::UITestFixture
{
protected:
    // A field in the middle of the scene, its events recorded as
    // "<frame> <type>".
    TextField* addField()
    {
        TextField* field = TextField::create("name", "Thonburi", 16);
        field->setPosition(Vec2(128, 128));
        field->addEventListener([this](Ref*, TextField::EventType type) {
            events.push_back(std::to_string(frameCount) + " " + std::to_string(static_cast<int>(type)));
        });
        scene->addChild(field);
        step();
        return field;
    }

    void step()
    {
        frame();
        ++frameCount;
    }

    static void type(const char* text) { IMEDispatcher::sharedDispatcher()->dispatchInsertText(text, std::strlen(text)); }
    static void backspace() { IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward(); }
    // What the field's label shows.
    static std::string shown(TextField* field)
    {
        return static_cast<Label*>(field->getVirtualRenderer())->Label::getString();
    }

    std::vector<std::string> events;
    int frameCount = 0;
};

TEST_F(TextFieldTest, EmptyFieldShowsItsPlaceholder)
{
    TextField* field = TextField::create();
    ASSERT_NE(nullptr, field);
    EXPECT_EQ("TextField", field->getDescription());
    EXPECT_EQ("input words here", field->getPlaceHolder());
    EXPECT_EQ("", field->getString());
    EXPECT_EQ(16, field->getStringLength());
    EXPECT_EQ(Color4B(127, 127, 127, 255), field->getPlaceHolderColor());
    EXPECT_EQ("Thonburi", field->getFontName());
    EXPECT_EQ(10, field->getFontSize());

    auto* made = dynamic_cast<TextField*>(ObjectFactory::getInstance()->createObject("TextField"));
    ASSERT_NE(nullptr, made);
}

TEST_F(TextFieldTest, TouchesAttachAndDetachWithOneEventEachAFrame)
{
    TextField* field = addField();
    touches.tap(Vec2(128, 128));
    EXPECT_TRUE(IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME());
    step();
    // Touching the field that holds the keyboard detaches and attaches it.
    touches.tap(Vec2(128, 128));
    step();
    // A touch elsewhere detaches it, once however often.
    touches.tap(Vec2(10, 10));
    touches.tap(Vec2(10, 10));
    step();
    EXPECT_FALSE(IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME());
    const std::vector<std::string> expected = {"1 0", "2 1", "2 0", "3 1"};
    EXPECT_EQ(expected, events);
    (void)field;
}

TEST_F(TextFieldTest, TypingAndDeletingSendOneEventEachAFrame)
{
    TextField* field = addField();
    field->attachWithIME();
    step();
    events.clear();

    type("ab");
    type("c");
    EXPECT_EQ("abc", field->getString());
    EXPECT_EQ("abc", shown(field));
    step();
    backspace();
    backspace();
    EXPECT_EQ("a", field->getString());
    step();
    backspace();
    EXPECT_EQ("", field->getString());
    EXPECT_EQ("name", shown(field));
    step();
    // The return key detaches, and is no insertion.
    type("\n");
    step();
    const std::vector<std::string> expected = {"2 2", "3 3", "4 3", "5 1"};
    EXPECT_EQ(expected, events);
}

TEST_F(TextFieldTest, LengthLimitCutsAndRefusesText)
{
    const struct
    {
        int maxLength;
        const char* start;
        const char* typed;
        const char* result;
        bool inserted;
    } cases[] = {
        {5, "abc", "defgh", "abcde", true},
        {5, "abcde", "x", "abcde", false},
        {0, "", "a", "", false},
        // Two three-byte characters: only the first fits.
        {3, "ab", "\xe4\xbd\xa0\xe5\xa5\xbd", "ab\xe4\xbd\xa0", true},
    };
    for (const auto& c : cases) {
        events.clear();
        TextField* field = addField();
        field->setMaxLengthEnabled(true);
        field->setMaxLength(c.maxLength);
        field->setString(c.start);
        field->attachWithIME();
        step();
        events.clear();
        type(c.typed);
        step();
        EXPECT_EQ(c.result, field->getString()) << c.typed;
        const std::vector<std::string> inserted = {std::to_string(frameCount - 1) + " 2"};
        EXPECT_EQ(c.inserted ? inserted : std::vector<std::string>(), events) << c.typed;
        field->removeFromParent();
    }

    // Shortening the limit cuts the text there.
    TextField* field = addField();
    field->setString("abcdef");
    field->setMaxLengthEnabled(true);
    field->setMaxLength(4);
    EXPECT_EQ("abcd", field->getString());
}

TEST_F(TextFieldTest, PasswordModeShowsTheMaskOnly)
{
    TextField* field = addField();
    field->setPasswordEnabled(true);
    field->attachWithIME();
    type("abc");
    EXPECT_EQ("abc", field->getString());
    EXPECT_EQ("***", shown(field));
    EXPECT_EQ(3, field->getStringLength());
    backspace();
    EXPECT_EQ("**", shown(field));

    field->setMaxLengthEnabled(true);
    field->setMaxLength(2);
    field->setString("abcd");
    EXPECT_EQ("ab", field->getString());
    EXPECT_EQ("**", shown(field));

    field->setPasswordStyleText("#");
    EXPECT_EQ("##", shown(field));
    // Only one printable ASCII character becomes the unit; the widget keeps
    // what it was given.
    for (const char* refused : {"ab", "", "\xc3\xa9", " ", "\x7f"}) {
        field->setPasswordStyleText(refused);
        EXPECT_STREQ(refused, field->getPasswordStyleText());
        EXPECT_EQ("##", shown(field)) << refused;
    }
}

TEST_F(TextFieldTest, TypedAndPasswordTextIsNeverLogged)
{
    std::vector<std::string> lines;
    const LogConsoleSink before = getLogConsoleSink();
    textFieldLogLines = &lines;
    setLogConsoleSink(&textFieldLogSink);

    const char* secret = "s3cretPW";
    TextField* field = addField();
    field->setPasswordEnabled(true);
    field->setMaxLengthEnabled(true);
    field->setMaxLength(20);
    touches.tap(Vec2(128, 128));
    type(secret);
    backspace();
    step();
    field->setString(secret);
    field->setPasswordEnabled(false);
    field->setString(secret);
    type("\n");
    auto* copy = dynamic_cast<TextField*>(field->clone());
    ASSERT_NE(nullptr, copy);
    step();
    // A font file without a picture for a letter (a zero-width space) lays
    // the text out without naming it.
    field->setFontName(kTextFieldFont);
    field->attachWithIME();
    type("s3cret\xe2\x80\x8bPW");
    step();

    setLogConsoleSink(before);
    textFieldLogLines = nullptr;
    // Neither the text nor the zero-width space, by any of its bytes or its
    // UTF-16 unit's low byte.
    for (const std::string& line : lines) {
        for (const char* part : {"s3cret", "\xe2", "\x80", "\x8b", "\x0b"})
            EXPECT_EQ(std::string::npos, line.find(part)) << line;
    }
}

TEST_F(TextFieldTest, TouchAreaIsPlacedAroundTheNodeOrigin)
{
    TextField* field = addField();
    field->setTouchAreaEnabled(true);
    field->setTouchSize(Size(100, 40));
    EXPECT_EQ(uiBarExtent(Size(100, 40)), uiBarExtent(field->getTouchSize()));
    const struct
    {
        Vec2 local;
        bool hit;
    } cases[] = {{Vec2(-50, 0), true}, {Vec2(50, 20), true}, {Vec2(-50.5f, 0), false}, {Vec2(60, 0), false}, {Vec2(0, -20.5f), false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.hit, field->hitTest(field->convertToWorldSpace(c.local))) << c.local.x << "," << c.local.y;
}

TEST_F(TextFieldTest, CloneKeepsTextLimitPasswordAndListeners)
{
    TextField* field = addField();
    field->setMaxLengthEnabled(true);
    field->setMaxLength(3);
    field->setString("abcdef");
    field->setPlaceHolder("who");
    field->setFontSize(18);
    field->setPasswordStyleText("#");
    field->setPasswordEnabled(true);

    auto* copy = dynamic_cast<TextField*>(field->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ("abc", copy->getString());
    EXPECT_EQ("who", copy->getPlaceHolder());
    EXPECT_EQ(18, copy->getFontSize());
    EXPECT_EQ("Thonburi", copy->getFontName());
    EXPECT_TRUE(copy->isMaxLengthEnabled());
    EXPECT_EQ(3, copy->getMaxLength());
    EXPECT_TRUE(copy->isPasswordEnabled());
    EXPECT_STREQ("#", copy->getPasswordStyleText());

    scene->addChild(copy);
    copy->attachWithIME();
    events.clear();
    step();
    EXPECT_EQ(std::vector<std::string> {std::to_string(frameCount - 1) + " 0"}, events);
}

} // namespace
