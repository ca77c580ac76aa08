#include "kite/scripting/lua/events/LuaTouchEventManager.h"

#include "kite/2d/Scene.h"
#include "kite/director/Director.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerTouchAllAtOnce.h"
#include "kite/base/StringUtils.h"
#include "kite/base/events/Touch.h"
#include "kite/director/ktUtilsScene.h"
#include "kite/scripting/lua/events/LuaEventNode.h"
#include "kite/scripting/lua/events/LuaTouchTargetNode.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kite {

namespace {

LuaTouchEventManager* s_touchEventManager = nullptr;

constexpr long kPathCapacity = 10;
constexpr long kTargetCapacity = 10;

// Mode 0 delivers all touches at once; every other mode one touch at a time.
bool isAllTouches(int touchMode)
{
    return touchMode == LuaEventNode::kAllTouches;
}

// The settings of the node and of each ancestor that has some, the node
// first; the path holds each for the step being delivered.
Vector<LuaEventNode*> pathOf(LuaEventNode* luaNode)
{
    Vector<LuaEventNode*> path(kPathCapacity);
    for (LuaEventNode* entry = luaNode; entry; entry = entry->getParent())
        path.pushBack(entry);
    return path;
}

// The node and every ancestor with settings are running, visible and let touches through.
bool mayBecomeTarget(LuaEventNode* luaNode)
{
    for (LuaEventNode* entry = luaNode; entry; entry = entry->getParent()) {
        if (!entry->isRunning() || !entry->isVisible() || !entry->isTouchCaptureEnabled())
            return false;
    }
    return true;
}

// A global Z that is not a number orders as 0, so the numbering stays well defined.
float drawOrderKey(float globalZ)
{
    return std::isnan(globalZ) ? 0.0f : globalZ;
}

// Keeps the manager for the rest of a listener callback: a clean-up that
// takes out the last node destroys it only when the callback is done with it.
class ManagerHold
{
public:
    explicit ManagerHold(Ref* manager)
        : _manager(manager)
    {
        _manager->retain();
    }
    ~ManagerHold() { _manager->release(); }

    ManagerHold(const ManagerHold&) = delete;
    ManagerHold& operator=(const ManagerHold&) = delete;

private:
    Ref* _manager;
};

// Marks a step as being delivered; a step inside a step keeps the outer mark.
class PassMark
{
public:
    explicit PassMark(bool& passRunning)
        : _passRunning(passRunning)
        , _before(passRunning)
    {
        _passRunning = true;
    }
    ~PassMark() { _passRunning = _before; }

    PassMark(const PassMark&) = delete;
    PassMark& operator=(const PassMark&) = delete;

private:
    bool& _passRunning;
    bool _before;
};

} // namespace

LuaTouchEventManager* LuaTouchEventManager::getInstance()
{
    if (!s_touchEventManager) {
        s_touchEventManager = new (std::nothrow) LuaTouchEventManager();
        if (s_touchEventManager)
            s_touchEventManager->init();
    }
    return s_touchEventManager;
}

LuaTouchEventManager* LuaTouchEventManager::getInstanceIfExists()
{
    return s_touchEventManager;
}

LuaTouchEventManager::LuaTouchEventManager()
    : _touchNodeList(100)
    , _activeTargets(kTargetCapacity)
    , _lastDrawOrderIndex(0)
    , _touchesListener(nullptr)
    , _dispatchEnabled(false)
    , _passRunning(false)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreAnchorPointForPosition(true);
}

LuaTouchEventManager::~LuaTouchEventManager()
{
    if (_running)
        cleanup();
    if (s_touchEventManager == this)
        s_touchEventManager = nullptr;
}

bool LuaTouchEventManager::init()
{
    setContentSize(Director::getInstance()->getWinSize());
    // Never in the scene graph, yet its listener must be delivered to.
    _running = true;
    return true;
}

void LuaTouchEventManager::cleanup()
{
    _drawOrderByNodeId.clear();
    _touchNodeById.clear();
    _touchNodeList.clear();
    _activeTargets.clear();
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
    if (!luaNode || !luaNode->getActiveNode() || _touchNodeList.contains(luaNode))
        return;
    _touchNodeList.pushBack(luaNode);
    _touchNodeById.emplace(luaNode->getNodeID(), luaNode);
    if (!_dispatchEnabled)
        enableTouchDispatching();
}

void LuaTouchEventManager::removeTouchableNode(LuaEventNode* luaNode)
{
    if (_passRunning || !luaNode || !_touchNodeList.contains(luaNode))
        return;
    const uint32_t nodeId = luaNode->getNodeID();
    _touchNodeList.eraseObject(luaNode);
    // Only this node's own entry leaves the id map. A node whose old settings
    // were still listed when it registered new ones is found by the new ones.
    auto found = _touchNodeById.find(nodeId);
    if (found != _touchNodeById.end() && found->second == luaNode) {
        _touchNodeById.erase(found);
        for (LuaEventNode* other : _touchNodeList) {
            if (other->getNodeID() == nodeId) {
                _touchNodeById.emplace(nodeId, other);
                break;
            }
        }
    }
    if (_touchNodeList.empty() && _dispatchEnabled) {
        _dispatchEnabled = false;
        // The destructor removes the listener; the next registration makes a
        // new manager. Inside a listener callback the callback's hold defers it.
        if (s_touchEventManager == this)
            s_touchEventManager = nullptr;
        release();
    }
}

void LuaTouchEventManager::cleanDisabledNode()
{
    Vector<LuaEventNode*> disabled;
    for (LuaEventNode* luaNode : _touchNodeList) {
        if (!luaNode->isTouchEnabled())
            disabled.pushBack(luaNode);
    }
    for (LuaEventNode* luaNode : disabled)
        removeTouchableNode(luaNode);
}

void LuaTouchEventManager::enableTouchDispatching()
{
    if (!_touchesListener && _eventDispatcher) {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        if (!listener)
            return;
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

void LuaTouchEventManager::sortAllTouchableNodes()
{
    if (_touchNodeList.empty())
        return;
    _lastDrawOrderIndex = 0;
    _drawOrderByNodeId.clear();
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene)
        return;
    visitTarget(scene, true);

    // Top-most drawn first; nodes the walk did not reach read as 0 and go last.
    std::vector<LuaEventNode*> order(_touchNodeList.begin(), _touchNodeList.end());
    auto indexOf = [this](LuaEventNode* luaNode) {
        auto found = _drawOrderByNodeId.find(luaNode->getNodeID());
        return found == _drawOrderByNodeId.end() ? 0 : found->second;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](LuaEventNode* a, LuaEventNode* b) { return indexOf(a) > indexOf(b); });
    Vector<LuaEventNode*> sorted(_touchNodeList.capacity());
    for (LuaEventNode* luaNode : order)
        sorted.pushBack(luaNode);
    _touchNodeList = std::move(sorted);
}

void LuaTouchEventManager::visitTarget(Node* node, bool isRoot)
{
    // The children as the node stores them: the leading ones of negative
    // local Z are drawn before the node, the rest after it.
    const Vector<Node*>& children = node->getChildren();
    const long count = children.size();
    long i = 0;
    for (; i < count; ++i) {
        Node* child = children.at(i);
        if (child->getLocalZOrder() >= 0)
            break;
        visitTarget(child, false);
    }
    if (_touchNodeById.count(node->_objectId))
        _nodesByGlobalZ[drawOrderKey(node->getGlobalZOrder())].push_back(node);
    for (; i < count; ++i)
        visitTarget(children.at(i), false);

    if (!isRoot)
        return;
    // A higher global Z is drawn after every node of a lower one.
    for (const auto& layer : _nodesByGlobalZ) {
        for (Node* drawn : layer.second)
            _drawOrderByNodeId[drawn->_objectId] = ++_lastDrawOrderIndex;
    }
    _nodesByGlobalZ.clear();
}

void LuaTouchEventManager::searchTargets(const std::vector<Touch*>& touches, Event* event)
{
    sortAllTouchableNodes();
    // A copy that holds every node for the search: handlers may change the list.
    const Vector<LuaEventNode*> candidates(_touchNodeList);
    for (LuaEventNode* luaNode : candidates) {
        if (!luaNode->isTouchEnabled() || !mayBecomeTarget(luaNode))
            continue;
        const Rect box = utils::getCascadeBoundingBox(luaNode->getActiveNode());
        LuaTouchTargetNode* target = nullptr;
        Touch* followed = nullptr;
        for (Touch* touch : touches) {
            if (!box.containsPoint(touch->getLocation()))
                continue;
            if (!target)
                target = LuaTouchTargetNode::create(luaNode);
            if (!target)
                break;
            if (!isAllTouches(target->getTouchMode())) {
                target->setTouchId(touch->getID());
                followed = touch;
                break;
            }
        }
        if (!target)
            continue;

        const bool allTouches = isAllTouches(target->getTouchMode());
        const Vector<LuaEventNode*> path = pathOf(luaNode);
        bool refused = false;
        for (auto entry = path.rbegin(); entry != path.rend(); ++entry) {
            if (allTouches) {
                (*entry)->ktTouchesCaptureBegan(touches, luaNode);
            } else if (!(*entry)->ktTouchCaptureBegan(followed, luaNode)) {
                refused = true;
                break;
            }
        }
        if (refused)
            continue;

        if (allTouches)
            luaNode->ktTouchesBegan(touches, event);
        else
            luaNode->ktTouchBegan(followed, event);
        _activeTargets.pushBack(target);
        if (luaNode->isTouchSwallowEnabled())
            break;
    }
}

void LuaTouchEventManager::dispatchingTouchEventReal(const std::vector<Touch*>& touches, Event* event, Pass pass)
{
    // A copy that holds every target for the step; a target that left the
    // gesture meanwhile (a step delivered inside this one) is skipped.
    const Vector<LuaTouchTargetNode*> targets(_activeTargets);
    for (LuaTouchTargetNode* target : targets) {
        if (!_activeTargets.contains(target))
            continue;
        LuaEventNode* luaNode = target->getNode();
        if (!luaNode->isRunning()) {
            // Its node went away or left the scene: dropped without a call.
            _activeTargets.eraseObject(target);
            continue;
        }
        const bool allTouches = isAllTouches(target->getTouchMode());
        Touch* touch = nullptr;
        if (!allTouches) {
            touch = target->findTouch(touches);
            if (!touch)
                continue;
        }

        const Vector<LuaEventNode*> path = pathOf(luaNode);
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            LuaEventNode* entry = *it;
            if (allTouches) {
                switch (pass) {
                case Pass::Moved:
                    entry->ktTouchesCaptureMoved(touches, luaNode);
                    break;
                case Pass::Ended:
                    entry->ktTouchesCaptureEnded(touches, luaNode);
                    break;
                case Pass::Cancelled:
                    entry->ktTouchesCaptureCancelled(touches, luaNode);
                    break;
                case Pass::Added:
                    entry->ktTouchesCaptureAdded(touches, luaNode);
                    break;
                case Pass::Removed:
                    entry->ktTouchesCaptureRemoved(touches, luaNode);
                    break;
                }
            } else {
                switch (pass) {
                case Pass::Moved:
                    entry->ktTouchCaptureMoved(touch, luaNode);
                    break;
                case Pass::Ended:
                case Pass::Removed:
                    entry->ktTouchCaptureEnded(touch, luaNode);
                    break;
                case Pass::Cancelled:
                    entry->ktTouchCaptureCancelled(touch, luaNode);
                    break;
                case Pass::Added:
                    break;
                }
            }
        }

        if (allTouches) {
            switch (pass) {
            case Pass::Moved:
                luaNode->ktTouchesMoved(touches, event);
                break;
            case Pass::Ended:
                luaNode->ktTouchesEnded(touches, event);
                break;
            case Pass::Cancelled:
                luaNode->ktTouchesCancelled(touches, event);
                break;
            case Pass::Added:
                luaNode->ktTouchesAdded(touches, event);
                break;
            case Pass::Removed:
                luaNode->ktTouchesRemoved(touches, event);
                break;
            }
        } else {
            switch (pass) {
            case Pass::Moved:
                luaNode->ktTouchMoved(touch, event);
                break;
            case Pass::Ended:
                luaNode->ktTouchEnded(touch, event);
                break;
            case Pass::Cancelled:
                luaNode->ktTouchCancelled(touch, event);
                break;
            case Pass::Added:
                break;
            case Pass::Removed:
                // Its finger lifted while others stay down: it leaves the gesture.
                luaNode->ktTouchEnded(touch, event);
                _activeTargets.eraseObject(target);
                break;
            }
        }
    }
}

void LuaTouchEventManager::onTouchesBegan(const std::vector<Touch*>& touches, Event* event)
{
    if (!_dispatchEnabled || _touchNodeList.empty())
        return;
    ManagerHold hold(this);
    for (Touch* touch : touches)
        _downTouchIds.insert(touch->getID());
    if (!_activeTargets.empty()) {
        // A gesture is under way: its targets hear of the new fingers, nobody else.
        {
            PassMark mark(_passRunning);
            dispatchingTouchEventReal(touches, event, Pass::Added);
        }
        cleanDisabledNode();
        return;
    }
    {
        PassMark mark(_passRunning);
        searchTargets(touches, event);
    }
    cleanDisabledNode();
}

void LuaTouchEventManager::onTouchesMoved(const std::vector<Touch*>& touches, Event* event)
{
    ManagerHold hold(this);
    {
        PassMark mark(_passRunning);
        dispatchingTouchEventReal(touches, event, Pass::Moved);
    }
    cleanDisabledNode();
}

void LuaTouchEventManager::onTouchesEnded(const std::vector<Touch*>& touches, Event* event)
{
    ManagerHold hold(this);
    for (Touch* touch : touches)
        _downTouchIds.erase(touch->getID());
    if (!_downTouchIds.empty()) {
        // Other fingers stay down: the gesture goes on without the lifted ones.
        {
            PassMark mark(_passRunning);
            dispatchingTouchEventReal(touches, event, Pass::Removed);
        }
        cleanDisabledNode();
        return;
    }
    {
        PassMark mark(_passRunning);
        dispatchingTouchEventReal(touches, event, Pass::Ended);
    }
    cleanDisabledNode();
    _activeTargets.clear();
}

void LuaTouchEventManager::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event)
{
    ManagerHold hold(this);
    {
        PassMark mark(_passRunning);
        dispatchingTouchEventReal(touches, event, Pass::Cancelled);
    }
    cleanDisabledNode();
    _activeTargets.clear();
    _downTouchIds.clear();
}

} // namespace kite
