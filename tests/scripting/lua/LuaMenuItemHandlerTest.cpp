// The tap handler of a menu item, registered from Lua: a touch synthesized
// through the event dispatcher onto an item of a running menu calls it with
// the item's tag and the item; replacing and unregistering it take effect;
// wrong argument counts are script errors.

#include "tests/scripting/lua/LuaViewBindingFixture.h"

#include "kite/2d/menu/Menu.h"
#include "kite/2d/menu/MenuItem.h"
#include "kite/director/Director.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventTouch.h"
#include "kite/base/events/Touch.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

class LuaMenuItemHandlerTest : public LuaViewBindingFixture
{
protected:
    void SetUp() override
    {
        LuaViewBindingFixture::SetUp();
        if (HasFatalFailure())
            return;

        Node* image = Node::create();
        image->setContentSize(Size(40, 40));
        item = MenuItemSprite::create(image, nullptr, nullptr, [this](Ref*) { native.push_back("native"); });
        item->setTag(7);
        root = Node::create();
        root->retain();
        root->addChild(Menu::create(item, nullptr));
        root->onEnter();
        setGlobal("item", item, "kt.MenuItem");
        ASSERT_EQ("", lua.run("notes = {} function note(s) notes[#notes + 1] = s end "
                              "function heard() local s = table.concat(notes, ' | ') notes = {} return s end"));
    }

    void TearDown() override
    {
        root->onExit();
        root->release();
        LuaViewBindingFixture::TearDown();
    }

    // A press and release at the item (which sits at the window centre).
    void tap()
    {
        Director* director = Director::getInstance();
        const Size win = director->getWinSize();
        const Vec2 ui = director->convertToUI(Vec2(win.width / 2, win.height / 2));
        Touch* touch = new Touch();
        touch->setTouchInfo(0, ui.x, ui.y);
        for (EventTouch::EventCode code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::ENDED}) {
            EventTouch event;
            event.setEventCode(code);
            event.setTouches({touch});
            director->getEventDispatcher()->dispatchEvent(&event);
        }
        touch->release();
    }

    std::string heard() { return lua.eval("heard()"); }

    MenuItem* item = nullptr;
    Node* root = nullptr;
    std::vector<std::string> native;
};

} // namespace

TEST_F(LuaMenuItemHandlerTest, TapCallsTheHandlerWithTheTagAndTheItem)
{
    ASSERT_EQ("", lua.run(R"(
        item:registerScriptTapHandler(function(tag, sender, extra)
            note(tostring(tag) .. ' ' .. tolua.type(sender) .. ' ' .. tostring(sender == item) .. ' ' .. tostring(extra))
        end)
    )"));
    tap();
    EXPECT_EQ("7 kt.MenuItemSprite true nil", heard());
    EXPECT_EQ((std::vector<std::string> {"native"}), native);

    // A second registration replaces the first; unregistering leaves only the native callback.
    ASSERT_EQ("", lua.run("item:registerScriptTapHandler(function(tag) note('second ' .. tag) end)"));
    item->setTag(8);
    tap();
    EXPECT_EQ("second 8", heard());
    ASSERT_EQ("", lua.run("item:unregisterScriptTapHandler()"));
    tap();
    EXPECT_EQ("", heard());
    EXPECT_EQ(3u, native.size());
}

TEST_F(LuaMenuItemHandlerTest, WrongArgumentCountsAreScriptErrors)
{
    expectErrors({
        {"item:registerScriptTapHandler()",
         "kt.MenuItem:registerScriptTapHandler has wrong number of arguments: 0, was expecting 1\n"},
        {"item:registerScriptTapHandler(function() end, 1)",
         "kt.MenuItem:registerScriptTapHandler has wrong number of arguments: 2, was expecting 1\n"},
        {"item:unregisterScriptTapHandler(1)",
         "kt.MenuItem:unregisterScriptTapHandler has wrong number of arguments: 1, was expecting 0\n"},
    });
    tap();
    EXPECT_EQ("", heard());
}

} // namespace test
} // namespace kite
