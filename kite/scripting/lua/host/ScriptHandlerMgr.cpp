/*
 * Keeps a list of type and handler id pairs for each native object address, and gives an id back
 * to the script engine when its pair is replaced or removed. A second map remembers, per object
 * and listener kind, the pair made last, so that a later listener of that kind can retire it. Both
 * maps are keyed by the bare address and keep no reference to the object, so
 * removeObjectAllHandlers clears the two together.
 */
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"

#include "kite/base/Ref.h"
#include "kite/base/ScriptSupport.h"

namespace kite {

namespace {

// 0 stands for no handler, as in getObjectHandler, and is never passed to the engine.
void freeHandler(int handler)
{
    // No engine (shutdown, tests without one): no Lua state holds the id.
    if (handler == 0)
        return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removeScriptHandler(handler);
}

} // namespace

ScriptHandlerMgr* ScriptHandlerMgr::getInstance()
{
    // Created on first use and never deleted, so objects destroyed during shutdown can still reach
    // it.
    static ScriptHandlerMgr* instance = new ScriptHandlerMgr();
    return instance;
}

void ScriptHandlerMgr::addObjectHandler(void* object, int handler, HandlerType type)
{
    if (!object)
        return;
    removeObjectHandler(object, type);
    _mapObjectHandlers[object].push_back(HandlerPair(type, handler));
}

void ScriptHandlerMgr::removeObjectHandler(void* object, HandlerType type)
{
    if (!object)
        return;
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end())
        return;
    VecHandlerPairs& pairs = it->second;
    for (auto pair = pairs.begin(); pair != pairs.end(); ++pair) {
        if (pair->first == type) {
            // The id is read first because erase invalidates the iterator, and the pair is gone
            // before the engine is called. An emptied list stays in the map and counts as no
            // handlers.
            int handler = pair->second;
            pairs.erase(pair);
            freeHandler(handler);
            return;
        }
    }
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object)
{
    if (!object)
        return;
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end()) {
        _customListeners.erase(object);
        return;
    }
    // The pairs are moved out and both records erased before any id is freed, so the loop runs
    // over a local list that no change to the maps can disturb.
    VecHandlerPairs pairs = std::move(it->second);
    _mapObjectHandlers.erase(it);
    _customListeners.erase(object);
    for (const HandlerPair& pair : pairs)
        freeHandler(pair.second);
}

bool ScriptHandlerMgr::isHandlerOfObject(Ref* listener, uint32_t objectId, HandlerType type)
{
    // The order matters: listener is read only after the lookup has found a handler. A null
    // listener gives 0 there and so false.
    return getObjectHandler(listener, type) != 0 && listener->_objectId == objectId;
}

int ScriptHandlerMgr::getObjectHandler(void* object, HandlerType type)
{
    if (!object || _mapObjectHandlers.empty())
        return 0;
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end())
        return 0;
    for (const HandlerPair& pair : it->second) {
        if (pair.first == type)
            return pair.second;
    }
    return 0;
}

ScriptHandlerMgr::HandlerType ScriptHandlerMgr::addCustomHandler(void* object, int handler)
{
    VecHandlerPairs& pairs = _mapObjectHandlers[object];
    HandlerType type = HandlerType::EVENT_CUSTOM_BEGAN;
    if (!pairs.empty())
        // Wraps past INT_MAX (a script may register that type) instead of overflowing.
        type = static_cast<HandlerType>(static_cast<int>(static_cast<unsigned>(pairs.back().first) + 1u));
    pairs.push_back(HandlerPair(type, handler));
    return type;
}

// Example: id 7 registered for kind 1 of a new object gets type 10000. Registering id 9 for kind 1
// finds the pair (10000, 7), frees 7, and 9 gets 10000 again as the list is empty. Had a pair of
// type 10001 followed, 9 would get 10002.
ScriptHandlerMgr::HandlerType ScriptHandlerMgr::replaceCustomHandler(void* object, int kind, int handler)
{
    std::map<int, HandlerPair>& kinds = _customListeners[object];
    auto previous = kinds.find(kind);
    if (previous != kinds.end()) {
        // Only the very record made then: a script may have removed it since
        // through the registry's own methods, and its type be in use again.
        auto it = _mapObjectHandlers.find(object);
        if (it != _mapObjectHandlers.end()) {
            VecHandlerPairs& pairs = it->second;
            for (auto pair = pairs.begin(); pair != pairs.end(); ++pair) {
                // Compares type and id together, since a type alone may by now belong to another
                // handler.
                if (*pair == previous->second) {
                    const int old = pair->second;
                    pairs.erase(pair);
                    freeHandler(old);
                    break;
                }
            }
        }
    }
    const HandlerType type = addCustomHandler(object, handler);
    // Recorded even when the old pair was no longer found, so the next replacement looks for this
    // one.
    kinds[kind] = HandlerPair(type, handler);
    return type;
}

} // namespace kite
