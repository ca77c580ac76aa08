// The hand-written part of the extension bindings (extension.bindings) and
// the module entry register_extension_module:
// - "kt.Control" registerControlEventHandler / unregisterControlEventHandler:
//   Lua handlers per control event bit (handler types 7 to 15);
// - "kt.ScrollView" and "kt.TableView" setDelegate, setDataSource, create,
//   registerScriptHandler and unregisterScriptHandler, with the adapters that
//   turn the views' delegate and data-source calls into Lua calls (handler
//   types 21 to 29);
// - "kt.AssetsManager" setDelegate (handler types 31 to 33 on a Lua
//   delegate), "kt.AssetsManagerEx" create and
//   "kt.EventListenerAssetsManagerEx" create;
// - "kt.ParticleSystem3D" getParticlePool and "kt.ParticlePool"
//   getActiveDataList, with the liveness of the pool and particle boxes;
// - the checks of the generated asset-manager and particle system bindings
//   (LuaExtensionChecks.h, LuaParticleChecks.h).
// Everything here runs on the main thread, in the main Lua state.
#include "kite/base/legacy/ktDictionary.h"
#include "kite/base/Log.h"
#include "kite/base/ScriptSupport.h"
#include "kite/extensions/assets-manager/AssetsManager.h"
#include "kite/extensions/assets-manager/AssetsManagerEx.h"
#include "kite/extensions/assets-manager/EventAssetsManagerEx.h"
#include "kite/extensions/assets-manager/EventListenerAssetsManagerEx.h"
#include "kite/extensions/controls/Control.h"
#include "kite/extensions/controls/ControlButton.h"
#include "kite/extensions/scroll/ScrollView.h"
#include "kite/extensions/scroll/TableView.h"
#include "kite/extensions/scroll/TableViewCell.h"
#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaEventData.h"
#include "kite/scripting/lua/frame/LuaExtensionChecks.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaModuleFrame.h"
#include "kite/scripting/lua/convert/LuaNativeConversions.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "kite/scripting/lua/frame/LuaParticleChecks.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <tolua++.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

int register_all_kite_extension(lua_State* L);

namespace kite {
namespace lua {

bool storageIsInsideWritableFolder(const extension::AssetsManager*, const char* storagePath)
{
    if (isStrictlyInsideWritableFolder(storagePath))
        return true;
    log("kt.AssetsManager: the storage folder '%s' is outside the writable folder", storagePath);
    return false;
}

bool assetsManagerCanUpdate(const extension::AssetsManager* manager)
{
    return storageIsInsideWritableFolder(manager, manager->getStoragePath());
}

bool controlButtonPartIsOutside(const extension::ControlButton* button, const Node* part)
{
    for (const Node* node = button; node; node = node->getParent()) {
        if (node == part)
            return false;
    }
    return true;
}

bool particleSystemHasAffector(const ParticleSystem3D* system, double index)
{
    return std::isfinite(index) && index >= 0 && index == std::floor(index)
        && index < static_cast<double>(system->getAffectors().size());
}

bool isOtherParticleSystem(const FxParticleSystem3D* system, const FxParticleSystem3D* target)
{
    return target && target != system;
}

namespace {

// Registry table, weak keys: pool or particle box -> the box of its system.
const char kParticleOwnersKey[] = "kite.particle3d.owners";

void pushParticleOwners(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kParticleOwnersKey);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kParticleOwnersKey);
}

} // namespace

void rememberParticleOwner(lua_State* L, int boxIndex, int systemIndex)
{
    boxIndex = kite::detail::luaAbsIndex(L, boxIndex);
    systemIndex = kite::detail::luaAbsIndex(L, systemIndex);
    if (boxIndex == 0 || systemIndex == 0 || lua_type(L, boxIndex) != LUA_TUSERDATA)
        return;
    pushParticleOwners(L);
    lua_pushvalue(L, boxIndex);
    lua_pushvalue(L, systemIndex);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

ParticleSystem3D* particleOwnerOf(lua_State* L, int boxIndex)
{
    boxIndex = kite::detail::luaAbsIndex(L, boxIndex);
    if (boxIndex == 0 || lua_type(L, boxIndex) != LUA_TUSERDATA)
        return nullptr;
    const int top = lua_gettop(L);
    pushParticleOwners(L);
    lua_pushvalue(L, boxIndex);
    lua_rawget(L, -2);
    // The system's box is emptied when the system is destroyed; while it is
    // being destroyed (count 0) its members may already be gone.
    ParticleSystem3D* system = nullptr;
    if (lua_type(L, -1) != LUA_TUSERDATA
        || !luaval_to_object<ParticleSystem3D>(L, -1, "kt.ParticleSystem3D", &system) || !system
        || system->getReferenceCount() == 0)
        system = nullptr;
    lua_settop(L, top);
    return system;
}

namespace {

// The address the receiver's box (index 1) holds, null for anything else.
const void* particleReceiverAddress(lua_State* L)
{
    void* box = lua_type(L, 1) == LUA_TUSERDATA ? lua_touserdata(L, 1) : nullptr;
    return box ? *static_cast<void**>(box) : nullptr;
}

} // namespace

bool isLiveParticlePool(lua_State* L, const ParticlePool* pool)
{
    if (!pool || particleReceiverAddress(L) != pool)
        return false;
    ParticleSystem3D* system = particleOwnerOf(L, 1);
    return system && &system->getParticlePool() == pool;
}

bool isLiveParticle(lua_State* L, const Particle3D* particle)
{
    if (!particle || particleReceiverAddress(L) != particle)
        return false;
    ParticleSystem3D* system = particleOwnerOf(L, 1);
    if (!system)
        return false;
    const ParticlePool::PoolList& active = system->getParticlePool().getActiveDataList();
    return std::find(active.begin(), active.end(), particle) != active.end();
}

} // namespace lua
} // namespace kite

namespace {

const char kExtensionTableViewDataSourceKey[] = "TableViewDataSource";
const char kExtensionTableViewDelegateKey[] = "TableViewDelegate";

kite::ScriptHandlerMgr::HandlerType extensionHandlerType(int type)
{
    return static_cast<kite::ScriptHandlerMgr::HandlerType>(type);
}

int extensionHandlerOf(void* object, kite::ScriptHandlerMgr::HandlerType type)
{
    return kite::ScriptHandlerMgr::getInstance()->getObjectHandler(object, type);
}

kite::LuaEngine* extensionEngine()
{
    return kite::LuaEngine::peekInstance();
}

// A handler may drop the last reference to the view that calls it (removing
// it from its parent): the view stays alive until the frame ends, so the
// native code that called the adapter goes on with a live object.
void extensionKeepUntilFrameEnd(kite::Ref* object)
{
    if (object && object->getReferenceCount() > 0) {
        object->retain();
        object->autorelease();
    }
}

// A plain reference to a view or manager that an adapter may outlive (a
// script can keep the adapter's owner): the object counts as alive while the
// main Lua state still maps its Lua id to it (the mapping goes when the
// object is destroyed) and it is not being destroyed (count 0). Objects
// reach here only after they have been pushed to Lua.
class ExtensionObjectRef
{
public:
    explicit ExtensionObjectRef(kite::Ref* object)
        : _object(object)
        , _luaId(object ? object->_luaRefId : 0)
    {
    }

    bool isAlive() const
    {
        kite::LuaEngine* engine = extensionEngine();
        if (!_object || _luaId == 0 || !engine || !kite::lua::onMainThread())
            return false;
        lua_State* L = engine->getLuaStack()->getLuaState();
        lua_pushstring(L, TOLUA_REFID_PTR_MAPPING);
        lua_rawget(L, LUA_REGISTRYINDEX);
        bool mapped = false;
        if (lua_istable(L, -1)) {
            lua_rawgeti(L, -1, _luaId);
            mapped = lua_touserdata(L, -1) == static_cast<void*>(_object);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return mapped && _object->getReferenceCount() > 0;
    }

private:
    kite::Ref* _object;
    int _luaId;
};

// ---- the table view's data source and delegate ----------------------------------------

// The rows of a table view from its Lua handlers (types 27 to 29 on the view).
class LUA_TableViewDataSource : public kite::Ref, public kite::extension::TableViewDataSource
{
public:
    explicit LUA_TableViewDataSource(kite::extension::TableView* view)
        : _view(view)
        , _viewRef(view)
    {
    }
    // Should the view's user object go while the view lives, the view must
    // not keep asking an adapter that is gone.
    ~LUA_TableViewDataSource() override
    {
        if (_viewRef.isAlive() && _view->getDataSource() == this)
            _view->setDataSource(nullptr);
    }

    kite::Size tableCellSizeForIndex(kite::extension::TableView* table, long idx) override
    {
        kite::Size size = kite::Size::ZERO;
        kite::LuaEngine* engine = extensionEngine();
        if (!table || !engine || !extensionHandlerOf(table, kite::ScriptHandlerMgr::HandlerType::TABLECELL_SIZE_FOR_INDEX))
            return size;
        extensionKeepUntilFrameEnd(table);
        ssize_t index = idx;
        kite::LuaTableViewEventData value = {&index};
        kite::ScriptObjectData data(table, &value);
        // The first result is the height, the second the width.
        engine->handleEvent(kite::ScriptHandlerMgr::HandlerType::TABLECELL_SIZE_FOR_INDEX, &data, 2,
                            [&size](lua_State* L, int) {
                                size.width = static_cast<float>(tolua_tonumber(L, -1, 0));
                                lua_pop(L, 1);
                                size.height = static_cast<float>(tolua_tonumber(L, -1, 0));
                                lua_pop(L, 1);
                            });
        return size;
    }

    kite::extension::TableViewCell* tableCellAtIndex(kite::extension::TableView* table, long idx) override
    {
        kite::extension::TableViewCell* cell = nullptr;
        kite::LuaEngine* engine = extensionEngine();
        if (!table || !engine || !extensionHandlerOf(table, kite::ScriptHandlerMgr::HandlerType::TABLECELL_AT_INDEX))
            return nullptr;
        extensionKeepUntilFrameEnd(table);
        ssize_t index = idx;
        kite::LuaTableViewEventData value = {&index};
        kite::ScriptObjectData data(table, &value);
        // Only a cell counts: nil, any other value and a destroyed cell give none.
        engine->handleEvent(kite::ScriptHandlerMgr::HandlerType::TABLECELL_AT_INDEX, &data, 1, [&cell](lua_State* L, int) {
            kite::extension::TableViewCell* found = nullptr;
            if (!lua_isnil(L, -1) && luaval_to_object<kite::extension::TableViewCell>(L, -1, "kt.TableViewCell", &found))
                cell = found;
            lua_pop(L, 1);
        });
        return cell;
    }

    long numberOfCellsInTableView(kite::extension::TableView* table) override
    {
        long count = 0;
        kite::LuaEngine* engine = extensionEngine();
        if (!table || !engine || !extensionHandlerOf(table, kite::ScriptHandlerMgr::HandlerType::TABLEVIEW_NUMS_OF_CELLS))
            return 0;
        extensionKeepUntilFrameEnd(table);
        kite::LuaTableViewEventData value = {nullptr};
        kite::ScriptObjectData data(table, &value);
        engine->handleEvent(kite::ScriptHandlerMgr::HandlerType::TABLEVIEW_NUMS_OF_CELLS, &data, 1,
                            [&count](lua_State* L, int) {
                                const double number = tolua_tonumber(L, -1, 0);
                                // Truncated toward zero; what does not fit a count is none.
                                count = number > -1e15 && number < 1e15 ? static_cast<long>(number) : 0;
                                lua_pop(L, 1);
                            });
        return count;
    }

private:
    kite::extension::TableView* _view;
    ExtensionObjectRef _viewRef;
};

// Scrolls and cell events of a table view for its Lua handlers (types 21 to 26).
class LUA_TableViewDelegate : public kite::Ref, public kite::extension::TableViewDelegate
{
public:
    explicit LUA_TableViewDelegate(kite::extension::TableView* view)
        : _view(view)
        , _viewRef(view)
    {
    }
    ~LUA_TableViewDelegate() override
    {
        if (_viewRef.isAlive() && _view->getDelegate() == this)
            _view->setDelegate(nullptr);
    }

    void scrollViewDidScroll(kite::extension::ScrollView* view) override { viewEvent(view, kite::ScriptHandlerMgr::HandlerType::SCROLLVIEW_SCROLL); }
    void scrollViewDidZoom(kite::extension::ScrollView* view) override { viewEvent(view, kite::ScriptHandlerMgr::HandlerType::SCROLLVIEW_ZOOM); }
    void tableCellTouched(kite::extension::TableView* table, kite::extension::TableViewCell* cell) override
    {
        cellEvent(table, cell, kite::ScriptHandlerMgr::HandlerType::TABLECELL_TOUCHED);
    }
    void tableCellHighlight(kite::extension::TableView* table, kite::extension::TableViewCell* cell) override
    {
        cellEvent(table, cell, kite::ScriptHandlerMgr::HandlerType::TABLECELL_HIGHLIGHT);
    }
    void tableCellUnhighlight(kite::extension::TableView* table, kite::extension::TableViewCell* cell) override
    {
        cellEvent(table, cell, kite::ScriptHandlerMgr::HandlerType::TABLECELL_UNHIGHLIGHT);
    }
    void tableCellWillRecycle(kite::extension::TableView* table, kite::extension::TableViewCell* cell) override
    {
        cellEvent(table, cell, kite::ScriptHandlerMgr::HandlerType::TABLECELL_WILL_RECYCLE);
    }

private:
    static void viewEvent(kite::extension::ScrollView* view, kite::ScriptHandlerMgr::HandlerType type)
    {
        kite::LuaEngine* engine = extensionEngine();
        if (!view || !engine || !extensionHandlerOf(view, type))
            return;
        extensionKeepUntilFrameEnd(view);
        kite::LuaTableViewEventData value = {nullptr};
        kite::ScriptObjectData data(view, &value);
        engine->handleEvent(type, &data);
    }

    static void cellEvent(kite::extension::TableView* table, kite::extension::TableViewCell* cell, kite::ScriptHandlerMgr::HandlerType type)
    {
        kite::LuaEngine* engine = extensionEngine();
        if (!table || !cell || !engine || !extensionHandlerOf(table, type))
            return;
        extensionKeepUntilFrameEnd(table);
        extensionKeepUntilFrameEnd(cell);
        kite::LuaTableViewEventData value = {cell};
        kite::ScriptObjectData data(table, &value);
        engine->handleEvent(type, &data);
    }

    kite::extension::TableView* _view;
    ExtensionObjectRef _viewRef;
};

// Scrolls and zooms of a plain scroll view: its handlers get one empty text.
class LuaScrollViewDelegate : public kite::Ref, public kite::extension::ScrollViewDelegate
{
public:
    explicit LuaScrollViewDelegate(kite::extension::ScrollView* view)
        : _view(view)
        , _viewRef(view)
    {
    }
    ~LuaScrollViewDelegate() override
    {
        if (_viewRef.isAlive() && _view->kite::extension::ScrollView::getDelegate() == this)
            _view->kite::extension::ScrollView::setDelegate(nullptr);
    }

    void scrollViewDidScroll(kite::extension::ScrollView* view) override { send(view, kite::ScriptHandlerMgr::HandlerType::SCROLLVIEW_SCROLL); }
    void scrollViewDidZoom(kite::extension::ScrollView* view) override { send(view, kite::ScriptHandlerMgr::HandlerType::SCROLLVIEW_ZOOM); }

private:
    static void send(kite::extension::ScrollView* view, kite::ScriptHandlerMgr::HandlerType type)
    {
        kite::LuaEngine* engine = extensionEngine();
        if (!view || !engine)
            return;
        const int handler = extensionHandlerOf(view, type);
        if (!handler)
            return;
        extensionKeepUntilFrameEnd(view);
        kite::ScriptCommonData data(handler, "");
        kite::ScriptEvent event(kite::kCommonEvent, &data);
        engine->sendEvent(&event);
    }

    kite::extension::ScrollView* _view;
    ExtensionObjectRef _viewRef;
};

// ---- the single-package asset manager's Lua delegate -------------------------------------

// Reports of one manager to the handlers registered on this object (types
// 31 to 33). The manager's user object owns it.
class LuaAssetsManagerDelegateProtocol : public kite::Ref, public kite::extension::AssetsManagerDelegateProtocol
{
public:
    explicit LuaAssetsManagerDelegateProtocol(kite::extension::AssetsManager* manager)
        : _manager(manager)
        , _managerRef(manager)
    {
    }
    // Never pushed to Lua, so the engine's clean-up of destroyed objects
    // does not reach it: its handler ids are given back here.
    ~LuaAssetsManagerDelegateProtocol() override
    {
        if (_managerRef.isAlive() && _manager->getDelegate() == this)
            _manager->setDelegate(nullptr);
        kite::ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(handlerObject());
    }

    void onError(kite::extension::AssetsManager::ErrorCode code) override
    {
        report(kite::ScriptHandlerMgr::HandlerType::ASSETSMANAGER_ERROR, static_cast<int>(code));
    }
    void onProgress(int percent) override { report(kite::ScriptHandlerMgr::HandlerType::ASSETSMANAGER_PROGRESS, percent); }
    void onSuccess() override { report(kite::ScriptHandlerMgr::HandlerType::ASSETSMANAGER_SUCCESS, 0); }

    // The key of this delegate's handlers.
    void* handlerObject() { return static_cast<kite::Ref*>(this); }

private:
    void report(kite::ScriptHandlerMgr::HandlerType type, int value)
    {
        kite::LuaEngine* engine = extensionEngine();
        if (!engine || !extensionHandlerOf(handlerObject(), type))
            return;
        // A handler may let the manager go; this delegate goes with it.
        extensionKeepUntilFrameEnd(_manager);
        int32_t number = value;
        kite::ScriptObjectData data(handlerObject(), &number);
        engine->handleEvent(type, &data);
    }

    kite::extension::AssetsManager* _manager;
    ExtensionObjectRef _managerRef;
};

// ---- kt.Control --------------------------------------------------------------------------

const int kExtensionControlEventBits = 9;

// registerControlEventHandler(func, events): func for every event bit 0 to 8
// set in events. Each bit keeps an id of its own, so that replacing or
// removing the handler of one bit leaves the others calling func.
int tolua_kite_Control_registerControlEventHandler(lua_State* L)
{
    static thread_local kite::lua::ReceiverCache receiver;
    static const char kLabel[] = "kt.Control:registerControlEventHandler";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    kite::extension::Control* control = nullptr;
    if (!kite::lua::toReceiver(L, "kt.Control", receiver, &control))
        return kite::lua::invalidSelf(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaL_error(L, "%s function of Control has wrong number of arguments: %d, was expecting %d\n", kLabel,
                          argc, 2);
    int events = 0;
    kite::lua::toInt32(L, 3, &events, kLabel);
    for (int bit = 0; bit < kExtensionControlEventBits; ++bit) {
        if ((events & (1 << bit)) == 0)
            continue;
        const int handler = toluafix_ref_function(L, 2, 0);
        kite::ScriptHandlerMgr::getInstance()->addObjectHandler(
            control, handler, extensionHandlerType(static_cast<int>(kite::ScriptHandlerMgr::HandlerType::CONTROL_TOUCH_DOWN) + bit));
    }
    return 0;
}

// unregisterControlEventHandler(events): drops the handler of every event bit
// 0 to 8 set in events.
int tolua_kite_control_unregisterControlEventHandler(lua_State* L)
{
    static thread_local kite::lua::ReceiverCache receiver;
    static const char kLabel[] = "kt.Control:unregisterControlEventHandler";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    kite::extension::Control* control = nullptr;
    if (!kite::lua::toReceiver(L, "kt.Control", receiver, &control))
        return kite::lua::invalidSelf(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, "%s function of Control  has wrong number of arguments: %d, was expecting %d\n", kLabel,
                          argc, 1);
    int events = 0;
    kite::lua::toInt32(L, 2, &events, kLabel);
    for (int bit = 0; bit < kExtensionControlEventBits; ++bit) {
        if (events & (1 << bit))
            kite::ScriptHandlerMgr::getInstance()->removeObjectHandler(
                control, extensionHandlerType(static_cast<int>(kite::ScriptHandlerMgr::HandlerType::CONTROL_TOUCH_DOWN) + bit));
    }
    return 0;
}

// ---- kt.ScrollView and kt.TableView ----------------------------------------------------------

// The view's delegate dictionary: its user object, made when it has none. Null
// when the user object is something else (a script replaced it) or none can
// be made.
kite::__Dictionary* extensionDelegateDictionary(kite::extension::TableView* view)
{
    kite::Ref* user = view->getUserObject();
    if (user)
        return dynamic_cast<kite::__Dictionary*>(user);
    kite::__Dictionary* dictionary = kite::__Dictionary::create();
    if (dictionary)
        view->setUserObject(dictionary);
    return dictionary;
}

// The n of a script handler: a number truncated toward zero, 0 otherwise;
// only 0 to 8 name a callback.
int extensionHandlerNumber(lua_State* L, int index)
{
    const double number = tolua_tonumber(L, index, 0);
    return number > -1e6 && number < 1e6 ? static_cast<int>(number) : -1000000;
}

int lua_kite_TableView_create(lua_State* L)
{
    static const char kLabel[] = "kt.TableView:create";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return luaL_error(L, "'create' function of TableView wrong number of arguments: %d, was expecting %d\n", argc, 1);
    kite::Size size = kite::Size::ZERO;
    luaval_to_size(L, 2, &size, kLabel);
    kite::Node* container = nullptr;
    if (argc == 2 && !luaval_to_object<kite::Node>(L, 3, "kt.Node", &container))
        container = nullptr;
    // The view is made and pushed first: its data source refers to it.
    auto* view = new (std::nothrow) kite::extension::TableView();
    if (!view || !view->initWithViewSize(size, container)) {
        delete view;
        return 0;
    }
    view->autorelease();
    toluafix_pushusertype_ktobject(L, view, view, "kt.TableView");
    auto* dataSource = new (std::nothrow) LUA_TableViewDataSource(view);
    kite::__Dictionary* dictionary = dataSource ? kite::__Dictionary::create() : nullptr;
    if (!dictionary) {
        if (dataSource)
            dataSource->release();
        lua_pop(L, 1);
        return 0;
    }
    view->setDataSource(dataSource);
    view->reloadData();
    dictionary->setObject(dataSource, kExtensionTableViewDataSourceKey);
    view->setUserObject(dictionary);
    dataSource->release();
    return 1;
}

int lua_kite_TableView_setDataSource(lua_State* L)
{
    static thread_local kite::lua::ReceiverCache receiver;
    static const char kLabel[] = "kt.TableView:setDataSource";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    kite::extension::TableView* view = nullptr;
    if (!kite::lua::toReceiver(L, "kt.TableView", receiver, &view))
        return kite::lua::invalidSelf(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, "'setDataSource' function of TableView wrong number of arguments: %d, was expecting %d\n",
                          argc, 0);
    auto* dataSource = new (std::nothrow) LUA_TableViewDataSource(view);
    if (!dataSource)
        return 0;
    if (kite::__Dictionary* dictionary = extensionDelegateDictionary(view)) {
        dictionary->setObject(dataSource, kExtensionTableViewDataSourceKey);
        view->setDataSource(dataSource);
    }
    dataSource->release();
    return 0;
}

int lua_kite_TableView_setDelegate(lua_State* L)
{
    static thread_local kite::lua::ReceiverCache receiver;
    static const char kLabel[] = "kt.TableView:setDelegate";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    kite::extension::TableView* view = nullptr;
    if (!kite::lua::toReceiver(L, "kt.TableView", receiver, &view))
        return kite::lua::invalidSelf(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, "'setDelegate' function of TableView wrong number of arguments: %d, was expecting %d\n",
                          argc, 0);
    auto* delegate = new (std::nothrow) LUA_TableViewDelegate(view);
    if (!delegate)
        return 0;
    if (kite::__Dictionary* dictionary = extensionDelegateDictionary(view)) {
        dictionary->setObject(delegate, kExtensionTableViewDelegateKey);
        view->setDelegate(delegate);
    }
    delegate->release();
    return 0;
}

// registerScriptHandler(func, n) and unregisterScriptHandler(n) of both views:
// the handler of type 21 + n on the view.
template <class View, size_t N>
int extensionRegisterViewHandler(lua_State* L, const char (&type)[N], const char* label, const char* format)
{
    static thread_local kite::lua::ReceiverCache receiver;
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, label);
    View* view = nullptr;
    if (!kite::lua::toReceiver(L, type, receiver, &view))
        return kite::lua::invalidSelf(L, label);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaL_error(L, format, label, argc, 2);
    const int handler = toluafix_ref_function(L, 2, 0);
    const int n = extensionHandlerNumber(L, 3);
    kite::ScriptHandlerMgr::getInstance()->addObjectHandler(
        view, handler, extensionHandlerType(static_cast<int>(kite::ScriptHandlerMgr::HandlerType::SCROLLVIEW_SCROLL) + n));
    return 0;
}

template <class View, size_t N>
int extensionUnregisterViewHandler(lua_State* L, const char (&type)[N], const char* label, const char* format)
{
    static thread_local kite::lua::ReceiverCache receiver;
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, label);
    View* view = nullptr;
    if (!kite::lua::toReceiver(L, type, receiver, &view))
        return kite::lua::invalidSelf(L, label);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, format, label, argc, 1);
    const int n = extensionHandlerNumber(L, 2);
    kite::ScriptHandlerMgr::getInstance()->removeObjectHandler(
        view, extensionHandlerType(static_cast<int>(kite::ScriptHandlerMgr::HandlerType::SCROLLVIEW_SCROLL) + n));
    return 0;
}

int lua_kite_TableView_registerScriptHandler(lua_State* L)
{
    return extensionRegisterViewHandler<kite::extension::TableView>(L, "kt.TableView", "kt.TableView:registerScriptHandler",
                                                                    "%s has wrong number of arguments: %d, was expecting %d\n");
}

int lua_kite_TableView_unregisterScriptHandler(lua_State* L)
{
    return extensionUnregisterViewHandler<kite::extension::TableView>(L, "kt.TableView", "kt.TableView:unregisterScriptHandler",
                                                                      "%s has wrong number of arguments: %d, was expecting %d\n");
}

int tolua_kite_ScrollView_registerScriptHandler(lua_State* L)
{
    return extensionRegisterViewHandler<kite::extension::ScrollView>(
        L, "kt.ScrollView", "kt.ScrollView:registerScriptHandler",
        "%s function of ScrollView has wrong number of arguments: %d, was expecting %d\n");
}

int tolua_kite_ScrollView_unregisterScriptHandler(lua_State* L)
{
    return extensionUnregisterViewHandler<kite::extension::ScrollView>(
        L, "kt.ScrollView", "kt.ScrollView:unregisterScriptHandler",
        "%s function of ScrollView  has wrong number of arguments: %d, was expecting %d\n");
}

int tolua_kite_ScrollView_setDelegate(lua_State* L)
{
    static thread_local kite::lua::ReceiverCache receiver;
    static const char kLabel[] = "kt.ScrollView:setDelegate";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    kite::extension::ScrollView* view = nullptr;
    if (!kite::lua::toReceiver(L, "kt.ScrollView", receiver, &view))
        return kite::lua::invalidSelf(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, "'setDelegate' function of ScrollView wrong number of arguments: %d, was expecting %d\n",
                          argc, 0);
    auto* delegate = new (std::nothrow) LuaScrollViewDelegate(view);
    if (!delegate)
        return 0;
    // The scroll view's own delegate pointer, also for a table view reached
    // through this function: the old user object (and an adapter it held)
    // goes when it is replaced.
    view->kite::extension::ScrollView::setDelegate(delegate);
    view->setUserObject(delegate);
    delegate->release();
    return 0;
}

// ---- kt.AssetsManager, kt.AssetsManagerEx and kt.EventListenerAssetsManagerEx ------------------

int lua_kite_AssetsManager_setDelegate(lua_State* L)
{
    static thread_local kite::lua::ReceiverCache receiver;
    static const char kLabel[] = "kt.AssetsManager:setDelegate";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    kite::extension::AssetsManager* manager = nullptr;
    if (!kite::lua::toReceiver(L, "kt.AssetsManager", receiver, &manager))
        return kite::lua::invalidSelf(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n", kLabel, argc, 2);
    auto* delegate = dynamic_cast<LuaAssetsManagerDelegateProtocol*>(manager->getDelegate());
    if (!delegate) {
        delegate = new (std::nothrow) LuaAssetsManagerDelegateProtocol(manager);
        if (!delegate)
            return 0;
        // The manager stops owning the delegate create gave it (and deletes
        // it here, once); the user object owns the new one.
        manager->setDelegate(delegate);
        manager->setUserObject(delegate);
        delegate->release();
    }
    const int handler = toluafix_ref_function(L, 2, 0);
    const int n = extensionHandlerNumber(L, 3);
    kite::ScriptHandlerMgr::getInstance()->addObjectHandler(
        delegate->handlerObject(), handler,
        extensionHandlerType(static_cast<int>(kite::ScriptHandlerMgr::HandlerType::ASSETSMANAGER_PROGRESS) + n));
    return 0;
}

} // namespace

// create(manifestUrl, storagePath) of "kt.AssetsManagerEx" (declared by the
// generated bindings): the storage folder must lie inside the writable folder.
int lua_kite_extension_AssetsManagerEx_create(lua_State* L)
{
    static const char kLabel[] = "kt.AssetsManagerEx:create";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Static, kLabel, argc, 2);
    {
        std::string manifestUrl;
        std::string storagePath;
        if (luaval_to_std_string(L, 2, &manifestUrl, kLabel) && luaval_to_std_string(L, 3, &storagePath, kLabel)) {
            if (kite::lua::isStrictlyInsideWritableFolder(storagePath)) {
                object_to_luaval<kite::extension::AssetsManagerEx>(L, "kt.AssetsManagerEx", kite::extension::AssetsManagerEx::create(manifestUrl, storagePath));
                return 1;
            }
            kite::log("kt.AssetsManagerEx: the storage folder '%s' is outside the writable folder", storagePath.c_str());
        }
    }
    // Raised once the texts are gone.
    return kite::lua::invalidArguments(L, "lua_kite_extension_AssetsManagerEx_create");
}

namespace {

// The listener's Lua function, given back when the listener (and every copy
// of its callback) is gone.
class ExtensionListenerHandler
{
public:
    explicit ExtensionListenerHandler(int handler)
        : _handler(handler)
    {
    }
    ~ExtensionListenerHandler()
    {
        kite::LuaEngine* engine = extensionEngine();
        if (_handler != 0 && engine && kite::lua::onMainThread())
            engine->removeScriptHandler(_handler);
    }
    ExtensionListenerHandler(const ExtensionListenerHandler&) = delete;
    ExtensionListenerHandler& operator=(const ExtensionListenerHandler&) = delete;

    int handler() const { return _handler; }

private:
    int _handler;
};

int lua_kite_Extension_EventListenerAssetsManagerEx_create(lua_State* L)
{
    static const char kLabel[] = "create";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, "kt.EventListenerAssetsManagerEx:create");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", kLabel, argc, 2);
    kite::extension::AssetsManagerEx* manager = nullptr;
    if (lua_isnil(L, 2) || !luaval_to_object<kite::extension::AssetsManagerEx>(L, 2, "kt.AssetsManagerEx", &manager))
        manager = nullptr;
    auto hold = std::make_shared<ExtensionListenerHandler>(toluafix_ref_function(L, 3, 0));
    kite::extension::EventListenerAssetsManagerEx* listener = kite::extension::EventListenerAssetsManagerEx::create(
        manager, [hold](kite::extension::EventAssetsManagerEx* event) {
            kite::LuaEngine* engine = extensionEngine();
            if (!engine || hold->handler() == 0)
                return;
            kite::LuaStack* stack = engine->getLuaStack();
            object_to_luaval<kite::extension::EventAssetsManagerEx>(stack->getLuaState(), "kt.EventAssetsManagerEx", event);
            stack->executeFunctionByHandler(hold->handler(), 1);
        });
    object_to_luaval<kite::extension::EventListenerAssetsManagerEx>(L, "kt.EventListenerAssetsManagerEx", listener);
    return 1;
}

// ---- kt.ParticleSystem3D and kt.ParticlePool --------------------------------------------

// getParticlePool(): the system's pool as a plain box, which counts while the
// system lives.
int lua_kite_extension_ParticleSystem3D_getParticlePool(lua_State* L)
{
    static thread_local kite::lua::ReceiverCache receiver;
    static const char kLabel[] = "kt.ParticleSystem3D:getParticlePool";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    kite::ParticleSystem3D* system = nullptr;
    if (!kite::lua::toReceiver(L, "kt.ParticleSystem3D", receiver, &system))
        return kite::lua::invalidSelf(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, kLabel, argc, 0);
    toluafix_pushusertype(L, &system->getParticlePool(), "kt.ParticlePool");
    kite::lua::rememberParticleOwner(L, -1, 1);
    return 1;
}

// getActiveDataList(): an array of the active particles in emission order,
// each a plain box that counts while the particle stays active.
int lua_kite_extension_ParticlePool_getActiveDataList(lua_State* L)
{
    static thread_local kite::lua::ReceiverCache receiver;
    static const char kLabel[] = "kt.ParticlePool:getActiveParticleList";
    if (!kite::lua::onMainThread())
        return kite::lua::offMainThread(L, kLabel);
    kite::ParticlePool* pool = nullptr;
    if (!kite::lua::toReceiver(L, "kt.ParticlePool", receiver, &pool) || !kite::lua::isLiveParticlePool(L, pool))
        return kite::lua::invalidSelf(L, kLabel);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return kite::lua::wrongNumberOfArguments(L, kite::lua::WrongNumberForm::Instance, kLabel, argc, 0);
    // The system's box, which every particle box remembers.
    lua_getfield(L, LUA_REGISTRYINDEX, kite::lua::kParticleOwnersKey);
    lua_pushvalue(L, 1);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    const int owner = lua_gettop(L);
    kite::lua::pushPlainObjectList<kite::Particle3D>(L, pool->getActiveDataList(), "kt.Particle3D", [owner](lua_State* state) {
        kite::lua::rememberParticleOwner(state, -1, owner);
    });
    return 1;
}

int register_all_kite_extension_manual(lua_State* L)
{
    static const luaL_Reg control[] = {
        {"registerControlEventHandler", tolua_kite_Control_registerControlEventHandler},
        {"unregisterControlEventHandler", tolua_kite_control_unregisterControlEventHandler},
        {nullptr, nullptr},
    };
    static const luaL_Reg assetsManager[] = {
        {"setDelegate", lua_kite_AssetsManager_setDelegate},
        {nullptr, nullptr},
    };
    static const luaL_Reg scrollView[] = {
        {"setDelegate", tolua_kite_ScrollView_setDelegate},
        {"registerScriptHandler", tolua_kite_ScrollView_registerScriptHandler},
        {"unregisterScriptHandler", tolua_kite_ScrollView_unregisterScriptHandler},
        {nullptr, nullptr},
    };
    static const luaL_Reg tableView[] = {
        {"setDelegate", lua_kite_TableView_setDelegate},
        {"setDataSource", lua_kite_TableView_setDataSource},
        {"create", lua_kite_TableView_create},
        {"registerScriptHandler", lua_kite_TableView_registerScriptHandler},
        {"unregisterScriptHandler", lua_kite_TableView_unregisterScriptHandler},
        {nullptr, nullptr},
    };
    static const luaL_Reg listener[] = {
        {"create", lua_kite_Extension_EventListenerAssetsManagerEx_create},
        {nullptr, nullptr},
    };
    kite::lua::setClassFunctions(L, "kt.Control", control);
    kite::lua::setClassFunctions(L, "kt.AssetsManager", assetsManager);
    kite::lua::setClassFunctions(L, "kt.ScrollView", scrollView);
    kite::lua::setClassFunctions(L, "kt.TableView", tableView);
    static const luaL_Reg particleSystem[] = {
        {"getParticlePool", lua_kite_extension_ParticleSystem3D_getParticlePool},
        {nullptr, nullptr},
    };
    static const luaL_Reg particlePool[] = {
        {"getActiveDataList", lua_kite_extension_ParticlePool_getActiveDataList},
        {nullptr, nullptr},
    };
    kite::lua::setClassFunctions(L, "kt.EventListenerAssetsManagerEx", listener);
    kite::lua::setClassFunctions(L, "kt.ParticleSystem3D", particleSystem);
    kite::lua::setClassFunctions(L, "kt.ParticlePool", particlePool);
    return 0;
}

} // namespace

int register_extension_module(lua_State* L)
{
    return kite::lua::runModuleEntry(L, register_all_kite_extension, register_all_kite_extension_manual);
}
