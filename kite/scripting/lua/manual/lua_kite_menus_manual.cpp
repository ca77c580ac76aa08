// The creators of menus and menu items, the menu's grid layouts from any
// number of row or column sizes, and the layer multiplexer's creator from any
// number of layers.
#include "kite/2d/Layer.h"
#include "kite/2d/menu/Menu.h"
#include "kite/2d/menu/MenuItem.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"

#include <tolua++.h>

#include <string>

namespace kite {
namespace lua {

namespace {

// The creators below pass this form to manualWrongNumberOfArguments when a call has the wrong
// count. The functions of kt.Menu raise their own texts through luaL_error instead.
constexpr ManualWrongNumberForm kMenuForm = ManualWrongNumberForm::A;

// Shared by both grid layouts, which resolve the same class, kt.Menu, through alignMenuItems.
// Being thread_local, each thread that runs a Lua state works with its own cache.
thread_local ReceiverCache s_menuReceiver;

// A node argument of a menu item: a node (of any node class) or nil (none);
// anything else raises the invalid-arguments error naming the operation.
Node* nodeArgument(lua_State* L, int index, const char* name)
{
    Node* node = nullptr;
    if (!luaval_to_object<Node>(L, index, "kt.Node", &node))
        invalidArguments(L, name);
    return node;
}

// Appends the object at index when it is a T of Lua type `type` (or derived);
// other values add nothing.
template <class T>
void appendIfObject(lua_State* L, int index, const char* type, Vector<T*>* list)
{
    T* object = nullptr;
    // The userdata test comes first, so numbers, strings, tables and nil never reach the
    // conversion. A userdata of another class fails the conversion and is dropped without an
    // error.
    if (lua_isuserdata(L, index) && luaval_to_object<T>(L, index, type, &object) && object)
        list->pushBack(object);
}

// ---- kt.MenuItemImage, kt.MenuItemLabel, kt.MenuItemFont, kt.MenuItemSprite, kt.MenuItemToggle ----

int tolua_kite_MenuItemImage_create(lua_State* L)
{
    static const char kName[] = "kt.MenuItemImage:create";
    // The class table is at index 1 and is not counted: create(a, b) leaves three values on the
    // stack, so argc is 2 and the texts are at 2 and 3.
    const int argc = lua_gettop(L) - 1;
    MenuItemImage* item = nullptr;
    // The count alone picks the overload. A single argument matches none of them and is reported
    // as 1 where 0 was expected.
    if (argc == 0)
        item = MenuItemImage::create();
    else if (argc == 2)
        item = MenuItemImage::create(manualTextArgument(L, 2), manualTextArgument(L, 3));
    else if (argc == 3)
        item = MenuItemImage::create(manualTextArgument(L, 2), manualTextArgument(L, 3), manualTextArgument(L, 4));
    else
        return manualWrongNumberOfArguments(L, kMenuForm, kName, argc, 0);
    object_to_luaval<MenuItemImage>(L, "kt.MenuItemImage", item);
    return 1;
}

int tolua_kite_MenuItemLabel_create(lua_State* L)
{
    static const char kName[] = "kt.MenuItemLabel:create";
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manualWrongNumberOfArguments(L, kMenuForm, kName, argc, 1);
    // The argument is checked before the item is created, so an unsuitable value raises its error
    // with nothing made yet.
    Node* label = nodeArgument(L, 2, kName);
    object_to_luaval<MenuItemLabel>(L, "kt.MenuItemLabel", MenuItemLabel::create(label));
    return 1;
}

int tolua_kite_MenuItemFont_create(lua_State* L)
{
    static const char kName[] = "kt.MenuItemFont:create";
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manualWrongNumberOfArguments(L, kMenuForm, kName, argc, 1);
    object_to_luaval<MenuItemFont>(L, "kt.MenuItemFont", MenuItemFont::create(manualTextArgument(L, 2)));
    return 1;
}

int tolua_kite_MenuItemSprite_create(lua_State* L)
{
    static const char kName[] = "kt.MenuItemSprite:create";
    const int argc = lua_gettop(L) - 1;
    if (argc != 2 && argc != 3)
        return manualWrongNumberOfArguments(L, kMenuForm, kName, argc, 3);
    Node* normal = nodeArgument(L, 2, kName);
    Node* selected = nodeArgument(L, 3, kName);
    // Index 4 is read only when a third argument was passed. Leaving it out and passing nil both
    // give a null disabled node.
    Node* disabled = argc == 3 ? nodeArgument(L, 4, kName) : nullptr;
    object_to_luaval<MenuItemSprite>(L, "kt.MenuItemSprite", MenuItemSprite::create(normal, selected, disabled));
    return 1;
}

int tolua_kite_MenuItemToggle_create(lua_State* L)
{
    static const char kName[] = "kt.MenuItemToggle:create";
    const int argc = lua_gettop(L) - 1;
    // This counts the values passed, not the items accepted: create(nil) has argc 1 and goes on,
    // although nil adds nothing to the list.
    if (argc < 1)
        return manualWrongNumberOfArguments(L, kMenuForm, kName, argc, 1);
    Vector<MenuItem*> items;
    // Arguments start at index 2, so the last one is at argc + 1: three arguments are read from 2,
    // 3 and 4, and the list keeps their order.
    for (int index = 2; index <= argc + 1; ++index)
        appendIfObject<MenuItem>(L, index, "kt.MenuItem", &items);
    MenuItemToggle* toggle = MenuItemToggle::create();
    // Without a toggle there is nothing to add items to, and the script gets no result at all.
    if (!toggle)
        return 0;
    for (MenuItem* item : items)
        toggle->addSubItem(item);
    // Done after the items are added, so that index 0 refers to the first accepted one: for
    // create(nil, a, b) that is a.
    toggle->setSelectedIndex(0);
    object_to_luaval<MenuItemToggle>(L, "kt.MenuItemToggle", toggle);
    return 1;
}

// ---- kt.Menu ----

int tolua_kite_Menu_create(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    // True only when not even the class table was passed, as in kt.Menu.create() with a dot: the
    // stack is empty and argc is -1.
    if (argc < 0)
        return luaL_error(L, "create wrong number of arguments: %d, was expecting %d\n", argc, 0);
    Menu* menu = nullptr;
    if (argc == 0) {
        menu = Menu::create();
    } else {
        Vector<MenuItem*> items;
        // Values that are not menu items are skipped, so the menu may be created from a shorter
        // list than the call had, or from an empty one.
        for (int index = 2; index <= argc + 1; ++index)
            appendIfObject<MenuItem>(L, index, "kt.MenuItem", &items);
        menu = Menu::createWithArray(items);
    }
    object_to_luaval<Menu>(L, "kt.Menu", menu);
    return 1;
}

// The grid layouts: the sizes are the arguments, any number of them (at least
// one), read as values; nothing is returned.
int alignMenuItems(lua_State* L, const char* operation, const char* method, void (Menu::*align)(const ValueVector&))
{
    // The receiver is resolved before the count is tested, so a bad receiver is dealt with ahead
    // of a missing size.
    Menu* menu = manualReceiver<Menu>(L, "kt.Menu", s_menuReceiver, operation);
    const int argc = lua_gettop(L) - 1;
    if (argc < 1)
        return luaL_error(L, "'%s' has wrong number of arguments in tolua_kite_Menu_%s: %d, was expecting %d\n", method,
                          method, argc, 1);
    ValueVector sizes;
    // The member function passed by the caller decides between rows and columns. When the sizes
    // cannot be read it is not called, and the menu keeps its present layout.
    if (luavals_variadic_to_ktvaluevector(L, argc, &sizes))
        (menu->*align)(sizes);
    return 0;
}

int tolua_kite_Menu_alignItemsInRows(lua_State* L)
{
    return alignMenuItems(L, "kt.Menu:alignItemsInRows", "alignItemsInRows", &Menu::alignItemsInRowsWithArray);
}

int tolua_kite_Menu_alignItemsInColumns(lua_State* L)
{
    return alignMenuItems(L, "kt.Menu:alignItemsInColumns", "alignItemsInColumns",
                          &Menu::alignItemsInColumnsWithArray);
}

// ---- kt.LayerMultiplex ----

int tolua_kite_LayerMultiplex_create(lua_State* L)
{
    static const char kName[] = "kt.LayerMultiplex:create";
    const int argc = lua_gettop(L) - 1;
    if (argc < 1)
        return manualWrongNumberOfArguments(L, kMenuForm, kName, argc, 1);
    // Values that are not userdata are skipped; a userdata that is not a
    // layer fails the whole list.
    Vector<Layer*> layers;
    for (int index = 2; index <= argc + 1; ++index) {
        if (!lua_isuserdata(L, index))
            continue;
        Layer* layer = nullptr;
        if (!luaval_to_object<Layer>(L, index, "kt.Layer", &layer))
            return luaL_error(L, "error in tolua_kite_LayerMultiplex_create \n");
        // A conversion can succeed and still give no object; such a value is left out of the list.
        if (layer)
            layers.pushBack(layer);
    }
    // The list can be empty here, since create(1, 2) passes the count test but holds no userdata.
    object_to_luaval<LayerMultiplex>(L, "kt.LayerMultiplex", LayerMultiplex::createWithArray(layers));
    return 1;
}

} // namespace

void registerMenuCreateFunctions(lua_State* L)
{
    setClassCreate(L, "kt.MenuItemImage", tolua_kite_MenuItemImage_create);
    setClassCreate(L, "kt.MenuItemLabel", tolua_kite_MenuItemLabel_create);
    setClassCreate(L, "kt.MenuItemFont", tolua_kite_MenuItemFont_create);
    setClassCreate(L, "kt.MenuItemSprite", tolua_kite_MenuItemSprite_create);
    setClassCreate(L, "kt.MenuItemToggle", tolua_kite_MenuItemToggle_create);
    // The menu has more than a creator, so its functions go in as one table. The null pair ends
    // the table and must stay last.
    static const luaL_Reg menuFunctions[] = {
        {"create", tolua_kite_Menu_create},
        {"alignItemsInRows", tolua_kite_Menu_alignItemsInRows},
        {"alignItemsInColumns", tolua_kite_Menu_alignItemsInColumns},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.Menu", menuFunctions);
}

// Kept apart from the menu registration, so either can be called without the other.
void registerLayerMultiplexCreate(lua_State* L)
{
    setClassCreate(L, "kt.LayerMultiplex", tolua_kite_LayerMultiplex_create);
}

} // namespace lua
} // namespace kite
