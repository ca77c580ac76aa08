// The script classes of the layers ("kt.Layer", "kt.LayerColor",
// "kt.LayerGradient", "kt.LayerMultiplex") and of the menus and their items:
// a script builds them, changes them with the bound setters and reads them
// back; a layer or sub-item index that names nothing is refused before it
// reaches the engine; misuse raises the error texts (matched as the end of
// the message).

#include "tests/scripting/lua/LuaViewBindingFixture.h"

#include "kite/2d/Layer.h"
#include "kite/2d/menu/Menu.h"
#include "kite/2d/menu/MenuItem.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace test {
namespace {

// The engine makes no character-map items of its own: this one shows a label.
class LuaLayerMenuAtlasFontItem : public MenuItemAtlasFont
{
public:
    // Builds the item in two steps: plain construction, then initWithLabel to attach the node it
    // shows. The second argument is a null callback, so the item has no action of its own.
    static LuaLayerMenuAtlasFontItem* create(Node* label)
    {
        auto* item = new LuaLayerMenuAtlasFontItem();
        item->initWithLabel(label, nullptr);
        // The creator hands out an autoreleased item, so a caller passes the pointer straight on,
        // as makeMenu does, and does not delete it.
        item->autorelease();
        return item;
    }
};

// Tests that read the globals of a helper call that helper before any script runs. Both helpers
// keep local pointers to the objects they nest, so the same object can be a global and a part of
// another one. That lets scripts check identity with rawequal instead of comparing contents.
class LuaLayerMenuBindingsTest : public LuaViewBindingFixture
{
protected:
    // The multiplex's creator is written by hand: the globals m (a multiplex
    // showing its one layer) and first (that layer) are made here.
    void makeMultiplex()
    {
        // This layer takes slot 0, so the indices in the multiplex tests count on from it: the
        // first layer a script adds is 1, the next 2.
        Layer* first = Layer::create();
        Vector<Layer*> layers;
        layers.pushBack(first);
        // The last argument is the script class name under which the object is handed to Lua.
        setGlobal("m", LayerMultiplex::createWithArray(layers), "kt.LayerMultiplex");
        // The same pointer the multiplex holds. The script function shown() finds it among the
        // children with rawequal, so a fresh layer here would never match.
        setGlobal("first", first, "kt.Layer");
    }

    // The creators of menus and items are written by hand: the globals are
    // made here. label (a node 30 x 10) is shown by labelItem; font is a font
    // item; normal (20 x 20) and pressed are the images of sprite; image is an
    // item without images; toggle has the sub-items on and off (on shown);
    // menu holds labelItem and sprite; other is a free node 5 x 6; atlasItem
    // is a character-map item.
    void makeMenu()
    {
        Node* label = Node::create();
        // The size differs from that of other (5 x 6), so a test can tell from the item's content
        // size which node is its label after setLabel.
        label->setContentSize(Size(30, 10));
        MenuItemLabel* labelItem = MenuItemLabel::create(label);
        Node* normal = Node::create();
        // The item takes its size from the normal image. The expected rect "-10 -10 20 20" follows
        // from it: the origin lies half of 20 to the left of and below the item's position at 0.
        normal->setContentSize(Size(20, 20));
        Node* pressed = Node::create();
        // No disabled image at first: MenusAndItems reads nil for it, then puts other in its place
        // and watches which image is visible.
        MenuItemSprite* sprite = MenuItemSprite::create(normal, pressed, nullptr);
        // Kept in a variable because it is both sub-item 0 and a global. The "off" item has no
        // global, and scripts reach it only by selecting index 1.
        MenuItemFont* on = MenuItemFont::create("on");
        MenuItemToggle* toggle = MenuItemToggle::create();
        toggle->addSubItem(on);
        toggle->addSubItem(MenuItemFont::create("off"));
        // Selects "on" explicitly, so that the toggle tests start from a known index, 0.
        toggle->setSelectedIndex(0);
        Node* other = Node::create();
        other->setContentSize(Size(5, 6));
        // The order counts: labelItem comes before sprite, and a test expects labelItem to have
        // the smaller x after a horizontal alignment. The font, image, toggle and character-map
        // items stay outside the menu.
        Vector<MenuItem*> items;
        items.pushBack(labelItem);
        items.pushBack(sprite);
        setGlobal("label", label, "kt.Node");
        setGlobal("other", other, "kt.Node");
        setGlobal("labelItem", labelItem, "kt.MenuItemLabel");
        setGlobal("font", MenuItemFont::create("Play"), "kt.MenuItemFont");
        setGlobal("normal", normal, "kt.Node");
        setGlobal("pressed", pressed, "kt.Node");
        setGlobal("sprite", sprite, "kt.MenuItemSprite");
        setGlobal("image", MenuItemImage::create(), "kt.MenuItemImage");
        // Handed over under the base class name, although the object is a font item. MenusAndItems
        // expects tolua.type(on) to be "kt.MenuItemFont", so the reported class must follow the
        // object and not the name given here.
        setGlobal("on", on, "kt.MenuItem");
        setGlobal("toggle", toggle, "kt.MenuItemToggle");
        setGlobal("menu", Menu::createWithArray(items), "kt.Menu");
        // The label is a fresh plain node, which is why getLabel on this item is expected to
        // report "kt.Node".
        setGlobal("atlasItem", LuaLayerMenuAtlasFontItem::create(Node::create()), "kt.MenuItemAtlasFont");
    }
};

// Needs no helper, since scripts can create these layers themselves. The rows share one Lua state
// and build on each other: filled goes from 40 x 50 to 7 x 8 and then to 9 x 11, so moving a row
// changes what later rows read.
TEST_F(LuaLayerMenuBindingsTest, ColourAndGradientLayers)
{
    // An empty string means the script ran without an error. The assertion stops the test
    // otherwise, as the rows below would only fail on missing globals. The calls cover each form
    // of create: filled leaves out the alpha and must read back opacity 255, windowed leaves out
    // the size and must get the same 256 x 256 as a plain layer, and bare leaves out everything
    // and must have opacity 0.
    ASSERT_EQ("", lua.run(R"(
        plain = kt.Layer:create()
        filled = kt.LayerColor:create({r = 10, g = 20, b = 30}, 40, 50)
        windowed = kt.LayerColor:create({r = 1, g = 2, b = 3, a = 4})
        bare = kt.LayerColor:create()
        g = kt.LayerGradient:create({r = 255, g = 0, b = 0, a = 255}, {r = 0, g = 0, b = 255, a = 128})
        along = kt.LayerGradient:create({r = 1, g = 2, b = 3, a = 4}, {r = 5, g = 6, b = 7, a = 8}, {x = 1, y = 0})
    )"));
    // Rows of the form "setter and getter" check two things: the setter must return a true value,
    // and the getter then gives the text to compare. In Lua ".." binds tighter than "and", so the
    // whole joined text is the second operand. Opacity 300 is read back as 300 - 256 = 44. The row
    // on compressed interpolation needs its left operand read before the setter on the right runs,
    // hence "true false".
    expectValues({
        {"tolua.type(plain) .. ' ' .. sizeText(plain:getContentSize())", "kt.Layer 256 256"},
        {"tolua.type(filled) .. ' ' .. sizeText(filled:getContentSize())", "kt.LayerColor 40 50"},
        {"colourText(filled:getColor()) .. ' ' .. filled:getOpacity()", "10 20 30 255"},
        {"sizeText(windowed:getContentSize()) .. ' ' .. windowed:getOpacity()", "256 256 4"},
        {"tolua.type(bare) .. ' ' .. bare:getOpacity()", "kt.LayerColor 0"},
        {"rawequal(filled:changeWidthAndHeight(7, 8), filled) and sizeText(filled:getContentSize())", "7 8"},
        {"sizeText(filled:changeWidth(9):changeHeight(11):getContentSize())", "9 11"},
        {"blendText(filled:setBlendFunc({src = 1, dst = 0}):getBlendFunc())", "1 0"},
        {"tolua.type(g) .. ' ' .. pointText(g:getVector())", "kt.LayerGradient 0 -1"},
        {"colourText(g:getStartColor()) .. ' ' .. colourText(g:getEndColor())", "255 0 0 0 0 255"},
        {"g:getStartOpacity() .. ' ' .. g:getEndOpacity()", "255 128"},
        {"pointText(along:getVector()) .. ' ' .. along:getEndOpacity()", "1 0 8"},
        {"tolua.type(kt.LayerGradient:create())", "kt.LayerGradient"},
        // The low 8 bits of the number reach the layer.
        {"g:setStartOpacity(300):setEndOpacity(7) and g:getStartOpacity() .. ' ' .. g:getEndOpacity()", "44 7"},
        {"colourText(g:setStartColor({r = 1, g = 2, b = 3}):setEndColor({r = 4, g = 5, b = 6}):getEndColor())",
         "4 5 6"},
        {"colourText(g:getStartColor())", "1 2 3"},
        {"pointText(g:setVector({x = 0.5, y = 0.25}):getVector())", "0.5 0.25"},
        {"tostring(g:isCompressedInterpolation()) .. ' ' .. "
         "tostring(g:setCompressedInterpolation(false):isCompressedInterpolation())",
         "true false"},
        // A gradient is a colour layer: the base class's methods take it.
        {"sizeText(kt.LayerColor.changeWidth(g, 12):getContentSize())", "12 256"},
    });
}

// Two kinds of message are told apart. A wrong number of arguments names the class, the method and
// both counts; a right number with a wrong type, or a wrong receiver, gives "invalid arguments".
// The creators with several forms differ: a type that fits no form ends in the count message, so
// create('red') reports 1 while expecting 1.
TEST_F(LuaLayerMenuBindingsTest, LayerErrors)
{
    makeMultiplex();
    // node is a plain kt.Node: a real engine object, but neither a layer nor a colour layer, so it
    // tests the class check and not just the check for an object.
    ASSERT_EQ("", lua.run("c = kt.LayerColor:create() g = kt.LayerGradient:create() node = kt.Node:create()"));
    // The count leaves out the receiver. Calling create with a dot and no arguments passes nothing
    // at all, so the count is 0 - 1 = -1. The blanks and line ends that close the count messages
    // are part of the expected text, and they differ between creators ("\n ") and object methods
    // (" \n").
    expectErrors({
        {"kt.Layer:create(1)", "kt.Layer:create has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.Layer.create()", "kt.Layer:create has wrong number of arguments: -1, was expecting 0\n "},
        {"kt.LayerColor:create(1, 2)", "kt.LayerColor:create has wrong number of arguments: 2, was expecting 1"},
        {"kt.LayerColor:create('red')", "kt.LayerColor:create has wrong number of arguments: 1, was expecting 1"},
        {"kt.LayerGradient:create({})", "kt.LayerGradient:create has wrong number of arguments: 1, was expecting 3"},
        {"kt.LayerGradient:create({}, 'x')",
         "kt.LayerGradient:create has wrong number of arguments: 2, was expecting 3"},
        {"c:changeWidthAndHeight(1)", "kt.LayerColor:changeWidthAndHeight has wrong number of arguments: 1, was expecting 2 \n"},
        {"c:changeWidth('wide')", "invalid arguments in function 'lua_kite_LayerColor_changeWidth'"},
        {"c:setBlendFunc(1)", "invalid arguments in function 'lua_kite_LayerColor_setBlendFunc'"},
        {"c:getBlendFunc(1)", "kt.LayerColor:getBlendFunc has wrong number of arguments: 1, was expecting 0 \n"},
        {"g:setStartColor('red')", "invalid arguments in function 'lua_kite_LayerGradient_setStartColor'"},
        {"g:setVector()", "kt.LayerGradient:setVector has wrong number of arguments: 0, was expecting 1 \n"},
        {"g:setStartOpacity('x')", "invalid arguments in function 'lua_kite_LayerGradient_setStartOpacity'"},
        {"m:addLayer(node)", "invalid arguments in function 'lua_kite_LayerMultiplex_addLayer'"},
        {"m:switchTo('first')", "invalid arguments in function 'lua_kite_LayerMultiplex_switchTo'"},
        {"m:switchTo()", "kt.LayerMultiplex:switchTo has wrong number of arguments: 0, was expecting 1 \n"},
        // Receivers of another class, or none.
        {"kt.LayerGradient.getVector(c)", "invalid arguments in function 'lua_kite_LayerGradient_getVector'"},
        {"kt.LayerColor.changeWidth(node, 1)", "invalid arguments in function 'lua_kite_LayerColor_changeWidth'"},
        {"kt.LayerMultiplex.switchTo(nil, 0)", "invalid arguments in function 'lua_kite_LayerMultiplex_switchTo'"},
    });
}

// Follows the slots through the whole test: 0 is first, 1 is second, 2 is third. The steps depend
// on each other, because the refusals in the middle assume that slot 0 has been released and that
// third is on show.
TEST_F(LuaLayerMenuBindingsTest, MultiplexSwitchesOnlyToHeldLayers)
{
    makeMultiplex();
    // shown() names the visible layer by identity and insists on exactly one child. If a switch
    // left the old layer in place, it would return "2 children" and the failure would say so. The
    // addLayer(nil) at the end of the chain must add nothing that can be shown, which the refusal
    // of index 3 confirms later.
    ASSERT_EQ("", lua.run(R"(
        second = kt.LayerColor:create() third = kt.Layer:create()
        m:addLayer(second):addLayer(third):addLayer(nil)
        function shown()
            local children = m:getChildren()
            if #children ~= 1 then return #children .. ' children' end
            return (rawequal(children[1], first) and 'first') or (rawequal(children[1], second) and 'second')
                or (rawequal(children[1], third) and 'third') or '?'
        end
    )"));
    // The last row sets up the refusals: first is on show when switchToAndReleaseMe(2) runs, so it
    // is slot 0 that gets emptied. Without the switch back to 0 before it, slot 1 would be the one
    // released.
    expectValues({
        {"tolua.type(m) .. ' ' .. shown()", "kt.LayerMultiplex first"},
        {"rawequal(m:switchTo(1), m) and shown()", "second"},
        {"m:switchTo(0) and shown()", "first"},
        {"m:switchToAndReleaseMe(2) and shown()", "third"},
    });
    // Slot 0 is empty now; 3 and -1 name no layer; 2 is on show and would be
    // released before it is shown. None of them reaches the multiplex.
    const char* refused[][2] = {
        {"m:switchTo(-1)", "switchTo"},
        {"m:switchTo(3)", "switchTo"},
        {"m:switchTo(0)", "switchTo"},
        {"m:switchTo(2147483647)", "switchTo"},
        {"m:switchToAndReleaseMe(0)", "switchToAndReleaseMe"},
        {"m:switchToAndReleaseMe(2)", "switchToAndReleaseMe"},
        {"m:switchToAndReleaseMe(4)", "switchToAndReleaseMe"},
        {"m:switchToAndReleaseMe(-3)", "switchToAndReleaseMe"},
    };
    // The calls run one at a time, so that the visible layer can be checked after each and a
    // failure points to a single call.
    for (const auto& c : refused) {
        // The second column is the method name, which completes the name of the binding function
        // in the expected message.
        expectErrors({{c[0], std::string("invalid arguments in function 'lua_kite_LayerMultiplex_") + c[1] + "'"}});
        // The error alone would not prove that the call was stopped in time; the visible layer
        // must still be third. The call's text is added to the failure message.
        EXPECT_EQ("third", lua.eval("shown()")) << c[0];
    }
    // Slots 1 and 2 must still work after the refusals. In particular, the refused
    // switchToAndReleaseMe(2) must not have released third.
    expectValues({
        {"m:switchTo(1) and shown()", "second"},
        {"m:switchTo(2) and shown()", "third"},
    });
}

// The rows run on the same objects and change them as they go. The node other is first the label
// of labelItem and later the disabled image of sprite, and labelItem passes through three labels,
// so a new row has to fit the state left by those above it.
TEST_F(LuaLayerMenuBindingsTest, MenusAndItems)
{
    makeMenu();
    // setFontSize and setFontName called on kt.MenuItemFont set values of the class, not of one
    // item. The rows change them to 24 and "Courier" and then put back 32 and "Marker Felt", the
    // values that items made in makeMenu are expected to start with. The last row compares x
    // positions, so it relies on the horizontal alignment being the last one called.
    expectValues({
        {"tolua.type(labelItem) .. ' ' .. tolua.type(sprite) .. ' ' .. tolua.type(image)",
         "kt.MenuItemLabel kt.MenuItemSprite kt.MenuItemImage"},
        {"tolua.type(font) .. ' ' .. tolua.type(toggle) .. ' ' .. tolua.type(menu)",
         "kt.MenuItemFont kt.MenuItemToggle kt.Menu"},
        {"tolua.type(on)", "kt.MenuItemFont"},
        // The character-map item has the methods of its bases only.
        {"tolua.type(atlasItem) .. ' ' .. tostring(rawget(kt.MenuItemAtlasFont, 'getLabel'))", "kt.MenuItemAtlasFont nil"},
        {"tolua.type(atlasItem:getLabel()) .. ' ' .. tostring(atlasItem:setEnabled(false):isEnabled())",
         "kt.Node false"},
        // Item state, through the base table and through the item's own.
        {"tostring(labelItem:isEnabled()) .. ' ' .. tostring(labelItem:isSelected())", "true false"},
        {"rawequal(labelItem:selected(), labelItem) and labelItem:isSelected()", "true"},
        {"labelItem:unselected():isSelected()", "false"},
        {"kt.MenuItem.setEnabled(font, false) and font:isEnabled()", "false"},
        {"rawequal(labelItem:activate(), labelItem)", "true"},
        {"rectText(sprite:rect())", "-10 -10 20 20"},
        // Label items.
        {"rawequal(labelItem:getLabel(), label)", "true"},
        {"tolua.type(labelItem:setLabel(kt.Label:create()):getLabel())", "kt.Label"},
        {"colourText(labelItem:setDisabledColor({r = 9, g = 8, b = 7}):getDisabledColor())", "9 8 7"},
        {"rawequal(labelItem:setLabel(other):getLabel(), other) and sizeText(labelItem:getContentSize())", "5 6"},
        {"rawequal(labelItem:setString('ignored by a plain node'), labelItem)", "true"},
        {"font:getFontSizeObj() .. ' ' .. font:getFontNameObj()", "32 Marker Felt"},
        {"font:setFontSizeObj(20):setFontNameObj('Arial'):getFontSizeObj() .. ' ' .. font:getFontNameObj()",
         "20 Arial"},
        {"rawequal(kt.MenuItemFont:setFontSize(24), kt.MenuItemFont) and kt.MenuItemFont:getFontSize()", "24"},
        {"kt.MenuItemFont:setFontName('Courier'):getFontName()", "Courier"},
        {"kt.MenuItemFont:setFontSize(32):setFontName('Marker Felt'):getFontName()", "Marker Felt"},
        // Sprite and image items.
        {"rawequal(sprite:getNormalImage(), normal) and rawequal(sprite:getSelectedImage(), pressed)", "true"},
        {"sprite:getDisabledImage()", "nil"},
        {"rawequal(sprite:setDisabledImage(other):getDisabledImage(), other)", "true"},
        // Disabled with a disabled image: only that one shows.
        {"tostring(sprite:setEnabled(false):isEnabled()) .. ' ' .. tostring(other:isVisible()) .. ' ' .. "
         "tostring(normal:isVisible())",
         "false true false"},
        {"tostring(sprite:setEnabled(true):isEnabled()) .. ' ' .. tostring(normal:isVisible())", "true true"},
        {"tostring(sprite:selected():isSelected()) .. ' ' .. tostring(sprite:unselected():isSelected())",
         "true false"},
        {"rawequal(sprite:setSelectedImage(nil):getSelectedImage(), nil)", "true"},
        {"sizeText(sprite:setNormalImage(kt.Node:create()):getContentSize())", "0 0"},
        {"rawequal(image:setNormalSpriteFrame(nil):setSelectedSpriteFrame(nil):setDisabledSpriteFrame(nil), image)",
         "true"},
        {"image:getNormalImage()", "nil"},
        // The menu.
        {"tostring(menu:isEnabled()) .. ' ' .. tostring(menu:setEnabled(false):isEnabled())", "true false"},
        {"rawequal(menu:alignItemsVertically():alignItemsHorizontally(), menu)", "true"},
        {"rawequal(menu:alignItemsVerticallyWithPadding(4):alignItemsHorizontallyWithPadding(2), menu)", "true"},
        {"labelItem:getPositionX() < sprite:getPositionX()", "true"},
    });
}

// The valid indices shift with the list. After labelItem is added they run from 0 to 2. Later,
// setSubItems({on, 'x', image}) skips the string without leaving a gap, so image is at index 1 and
// not 2. Replacing the list also clears the selection: the child count is 0 until an index is
// chosen, then 1.
TEST_F(LuaLayerMenuBindingsTest, ToggleSelectsOnlyItsSubItems)
{
    makeMenu();
    expectValues({
        {"toggle:getSelectedIndex() .. ' ' .. tostring(rawequal(toggle:getSelectedItem(), on))", "0 true"},
        {"rawequal(toggle:setSelectedIndex(1), toggle) and toggle:getSelectedIndex()", "1"},
        {"toggle:getSelectedItem():getFontNameObj()", "Marker Felt"},
        {"rawequal(toggle:getSelectedItem(), on)", "false"},
        {"toggle:addSubItem(labelItem):addSubItem(nil):setSelectedIndex(2) and toggle:getSelectedIndex()", "2"},
        {"rawequal(toggle:getSelectedItem(), labelItem)", "true"},
    });
    // 3 is past the sub-items, -1 and 2^32 do not fit: none reaches the toggle.
    for (const char* call : {"toggle:setSelectedIndex(3)", "toggle:setSelectedIndex(4294967295)",
                             "toggle:setSelectedIndex('x')"}) {
        // With three sub-items, 3 is the first index past the end. 4294967295 is the largest
        // unsigned 32-bit value, and 'x' is no number at all.
        expectErrors({{call, "invalid arguments in function 'lua_kite_MenuItemToggle_setSelectedIndex'"}});
        // Index 2 was selected just before the loop, so reading it again shows that the refused
        // call left the selection alone.
        EXPECT_EQ("2", lua.eval("toggle:getSelectedIndex()")) << call;
    }
    // New sub-items replace the old ones, nothing shown until one is selected;
    // values that are not objects are skipped.
    expectValues({
        {"toggle:setSubItems({on, 'x', image}):getSelectedItem()", "nil"},
        {"toggle:getChildrenCount()", "0"},
        {"toggle:setSelectedIndex(1) and rawequal(toggle:getSelectedItem(), image)", "true"},
        {"toggle:getChildrenCount()", "1"},
        {"toggle:setSubItems({}):getSelectedItem()", "nil"},
    });
    // The list was emptied by the row before, so even index 0 is refused here. A node in the table
    // is handled differently from the string 'x' above: it is an object of the wrong class, and
    // the whole call raises an error instead of skipping it.
    expectErrors({
        {"toggle:setSelectedIndex(0)", "invalid arguments in function 'lua_kite_MenuItemToggle_setSelectedIndex'"},
        {"toggle:setSubItems({on, kt.Node:create()})",
         "invalid arguments in function 'lua_kite_MenuItemToggle_setSubItems'"},
        {"toggle:setSubItems(1)", "invalid arguments in function 'lua_kite_MenuItemToggle_setSubItems'"},
    });
    // None of the refused calls may have selected anything.
    EXPECT_EQ("nil", lua.eval("toggle:getSelectedItem()"));
}

// Methods inherited from the base item report the base class: labelItem:rect(1) names kt.MenuItem.
// The number of arguments is checked before their types, as setEnabled('yes', 1) shows, where only
// the count is reported. The receiver comes before both: kt.MenuItemLabel.getLabel() without one
// gives "invalid arguments", while the class method getFontSize() without one gives a count of -1.
TEST_F(LuaLayerMenuBindingsTest, MenuErrors)
{
    makeMenu();
    // A plain node serves as the wrong class in three roles: as a sprite frame, as a sub-item and
    // as the receiver of an item method.
    ASSERT_EQ("", lua.run("node = kt.Node:create()"));
    expectErrors({
        {"kt.MenuItemFont:setFontSize('big')", "invalid arguments in function 'lua_kite_MenuItemFont_setFontSize'"},
        {"kt.MenuItemFont:getFontName(1)", "kt.MenuItemFont:getFontName has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.MenuItemFont.getFontSize()", "kt.MenuItemFont:getFontSize has wrong number of arguments: -1, was expecting 0\n "},
        {"font:setFontSizeObj()", "kt.MenuItemFont:setFontSizeObj has wrong number of arguments: 0, was expecting 1 \n"},
        {"font:setFontNameObj({})", "invalid arguments in function 'lua_kite_MenuItemFont_setFontNameObj'"},
        {"labelItem:setLabel(1)", "invalid arguments in function 'lua_kite_MenuItemLabel_setLabel'"},
        {"labelItem:setDisabledColor()", "kt.MenuItemLabel:setDisabledColor has wrong number of arguments: 0, was expecting 1 \n"},
        {"labelItem:rect(1)", "kt.MenuItem:rect has wrong number of arguments: 1, was expecting 0 \n"},
        {"labelItem:setEnabled('yes', 1)", "kt.MenuItem:setEnabled has wrong number of arguments: 2, was expecting 1 \n"},
        {"sprite:setNormalImage({})", "invalid arguments in function 'lua_kite_MenuItemSprite_setNormalImage'"},
        {"sprite:getNormalImage(1)", "kt.MenuItemSprite:getNormalImage has wrong number of arguments: 1, was expecting 0 \n"},
        {"image:setNormalSpriteFrame(node)", "invalid arguments in function 'lua_kite_MenuItemImage_setNormalSpriteFrame'"},
        {"toggle:addSubItem(node)", "invalid arguments in function 'lua_kite_MenuItemToggle_addSubItem'"},
        {"toggle:getSelectedIndex(0)", "kt.MenuItemToggle:getSelectedIndex has wrong number of arguments: 1, was expecting 0 \n"},
        {"menu:alignItemsVerticallyWithPadding('x')", "invalid arguments in function 'lua_kite_Menu_alignItemsVerticallyWithPadding'"},
        {"menu:alignItemsHorizontally(1)", "kt.Menu:alignItemsHorizontally has wrong number of arguments: 1, was expecting 0 \n"},
        // Receivers of another class, or none.
        {"kt.MenuItem.isEnabled(node)", "invalid arguments in function 'lua_kite_MenuItem_isEnabled'"},
        {"kt.MenuItemToggle.getSelectedIndex(sprite)", "invalid arguments in function 'lua_kite_MenuItemToggle_getSelectedIndex'"},
        {"kt.Menu.isEnabled(kt.Layer:create())", "invalid arguments in function 'lua_kite_Menu_isEnabled'"},
        {"kt.MenuItemLabel.getLabel()", "invalid arguments in function 'lua_kite_MenuItemLabel_getLabel'"},
    });
}

} // namespace
} // namespace test
} // namespace kite
