/*
 * Keeps the settings objects that have touch enabled, in order of registration and by node id, and
 * one touch listener shared by them all. The manager is a singleton made on demand whose life
 * follows that list: the first entry installs the listener, and removing the last one releases the
 * manager. A pointer from getInstance should therefore not be kept across a removal.
 */
#include "scripting/lua/LuaTouchEventManager.h"

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouchAllAtOnce.h"
#include "base/StringUtils.h"
#include "scripting/lua/LuaEventNode.h"

#include <new>

namespace kite {

namespace {

// Holds the manager's creation reference, which removeTouchableNode gives up; the destructor
// resets the pointer, so that getInstance can start afresh.
LuaTouchEventManager* s_instance = nullptr;

} // namespace

LuaTouchEventManager* LuaTouchEventManager::getInstance()
{
    if (!s_instance) {
        s_instance = new (std::nothrow) LuaTouchEventManager();
        if (s_instance)
            s_instance->init();
    }
    return s_instance;
}

LuaTouchEventManager* LuaTouchEventManager::getInstanceIfExists()
{
    return s_instance;
}

LuaTouchEventManager::LuaTouchEventManager()
    : _touchNodeList(100)
    , _touchesListener(nullptr)
    , _dispatchEnabled(false)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreAnchorPointForPosition(true);
}

LuaTouchEventManager::~LuaTouchEventManager()
{
    // The flag doubles as a mark that cleanup is still due: cleanup clears it, so an earlier
    // explicit call is not repeated here.
    if (_running)
        cleanup();
    if (s_instance == this)
        s_instance = nullptr;
}

bool LuaTouchEventManager::init()
{
    // The window size is read once, when the manager is made.
    setContentSize(Director::getInstance()->getWinSize());
    // Never in the scene graph, yet its listener must be delivered to.
    _running = true;
    return true;
}

void LuaTouchEventManager::cleanup()
{
    _touchNodeById.clear();
    _touchNodeList.clear();
    if (_touchesListener) {
        // During a delivery the dispatcher only unregisters it; it is freed after.
        if (_eventDispatcher)
            _eventDispatcher->removeEventListener(_touchesListener);
        _touchesListener = nullptr;
    }
    _running = false;
    Node::cleanup();
}

std::string LuaTouchEventManager::getDescription() const
{
    return StringUtils::format("<LuaTouchEventManager | tag = %d>", _tag);
}

LuaEventNode* LuaTouchEventManager::getTouchableNodeById(uint32_t nodeId) const
{
    auto found = _touchNodeById.find(nodeId);
    return found == _touchNodeById.end() ? nullptr : found->second;
}

void LuaTouchEventManager::addTouchableNode(LuaEventNode* luaNode)
{
    // Ignores a detached settings object and one already listed, so registering twice has no
    // effect.
    if (!luaNode || !luaNode->getActiveNode() || _touchNodeList.contains(luaNode))
        return;
    _touchNodeList.pushBack(luaNode);
    // emplace keeps an existing entry: if two settings objects share node id 7, the map goes on
    // naming the first, and the second is only in the list.
    _touchNodeById.emplace(luaNode->getNodeID(), luaNode);
    if (!_dispatchEnabled)
        enableTouchDispatching();
}

void LuaTouchEventManager::removeTouchableNode(LuaEventNode* luaNode)
{
    if (!luaNode || !_touchNodeList.contains(luaNode))
        return;
    // Only this node's own entry leaves the id map.
    auto found = _touchNodeById.find(luaNode->getNodeID());
    // In that case removing the second finds the first under id 7 and leaves its entry alone.
    if (found != _touchNodeById.end() && found->second == luaNode)
        _touchNodeById.erase(found);
    _touchNodeList.eraseObject(luaNode);
    // The release must stay last, as it can destroy this manager; no member may be used after it.
    if (_touchNodeList.empty() && _dispatchEnabled) {
        _dispatchEnabled = false;
        // The destructor removes the listener; the next registration makes a new manager.
        release();
    }
}

void LuaTouchEventManager::enableTouchDispatching()
{
    if (!_touchesListener && _eventDispatcher) {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        // Leaves the enabled flag false, so the next addTouchableNode tries again.
        if (!listener)
            return;
        // The four callbacks hold a plain pointer to the manager, so the listener must be
        // unregistered before the manager dies; the destructor does this through cleanup.
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesBegan(touches, event);
        };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesMoved(touches, event);
        };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesEnded(touches, event);
        };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        _eventDispatcher->addEventListenerWithFixedPriority(listener, kListenerPriority);
        _touchesListener = listener;
    }
    _dispatchEnabled = true;
}

// Touch delivery to the scripts (hit test, capture and target phases) is not built yet.
void LuaTouchEventManager::onTouchesBegan(const std::vector<Touch*>&, Event*)
{
}

void LuaTouchEventManager::onTouchesMoved(const std::vector<Touch*>&, Event*)
{
}

void LuaTouchEventManager::onTouchesEnded(const std::vector<Touch*>&, Event*)
{
}

void LuaTouchEventManager::onTouchesCancelled(const std::vector<Touch*>&, Event*)
{
}

} // namespace kite
