#include "kite/2d/actions/ActionManager.h"

#include "kite/2d/actions/Action.h"
#include "kite/2d/Node.h"
#include "kite/base/Log.h"
#include "kite/base/ktCArray.h"

#include <uthash.h>

namespace kite {

// One target's entry. Created zero-filled, freed as soon as its list is empty.
struct _hashElement
{
    _ktArray* actions;
    Node* target;
    int32_t actionIndex;
    Action* currentAction;
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
};

ActionManager::ActionManager()
    : _targets(nullptr)
    , _currentTarget(nullptr)
    , _currentTargetSalvaged(false)
{
}

ActionManager::~ActionManager()
{
    removeAllActions();
}

_hashElement* ActionManager::findElement(const Node* target) const
{
    if (!target)
        return nullptr;
    _hashElement* element = nullptr;
    Node* key = const_cast<Node*>(target);
    HASH_FIND_PTR(_targets, &key, element);
    return element;
}

void ActionManager::actionAllocWithHashElement(_hashElement* element)
{
    if (!element->actions)
        element->actions = ktArrayNew(4);
    else if (element->actions->count == element->actions->capacity)
        ktArrayDoubleCapacity(element->actions);
}

void ActionManager::deleteHashElement(_hashElement* element)
{
    ktArrayFree(element->actions);
    HASH_DEL(_targets, element);
    Node* target = element->target;
    free(element);
    // Released last: the target's destruction may call back into the
    // manager, which must not find the entry any more.
    target->release();
}

void ActionManager::removeActionAtIndex(ssize_t index, _hashElement* element)
{
    Action* action = static_cast<Action*>(element->actions->items[index]);

    if (action == element->currentAction && !element->currentActionSalvaged) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }

    // Taken out of the list before it is released, so that whatever its
    // destruction runs sees a consistent list.
    ktArrayRemoveObjectAtIndex(element->actions, static_cast<long>(index), false);
    action->_listingManager = nullptr;

    if (element->actionIndex >= index)
        element->actionIndex--;

    if (element->actions->count == 0) {
        if (_currentTarget == element)
            _currentTargetSalvaged = true;
        else
            deleteHashElement(element);
    }

    action->release();
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target)
        return;
    // A second listing would step the action twice a frame (or on two
    // targets) and leave a stale pointer in one list once the other drops it.
    if (action->_listingManager) {
        log("ActionManager: action %p (tag %d) is already running; not added again", static_cast<void*>(action),
            action->getTag());
        return;
    }

    _hashElement* element = findElement(target);
    if (!element) {
        element = static_cast<_hashElement*>(calloc(1, sizeof(_hashElement)));
        element->paused = paused;
        target->retain();
        element->target = target;
        HASH_ADD_PTR(_targets, target, element);
    }

    actionAllocWithHashElement(element);
    ktArrayAppendObject(element->actions, action);
    action->_listingManager = this;

    action->startWithTarget(target);
}

void ActionManager::removeAllActions()
{
    // Restarts from the head after each target: releasing a target may run
    // code that removes other entries, so no pointer to a later entry is kept
    // across a removal. The entry being stepped is emptied but stays until
    // its steps end; it is stepped over here.
    for (;;) {
        _hashElement* element = _targets;
        if (element && element == _currentTarget && element->actions->count == 0)
            element = static_cast<_hashElement*>(element->hh.next);
        if (!element)
            break;
        removeAllActionsFromTarget(element->target);
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    _hashElement* element = findElement(target);
    if (!element)
        return;

    if (element->currentAction && !element->currentActionSalvaged
        && ktArrayContainsObject(element->actions, element->currentAction)) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }

    // Emptied from the last action to the first, each taken out of the list
    // before it is released. A release may run code that changes this
    // target's actions, so the entry is looked up again after each one.
    while (element->actions->count > 0) {
        Action* action = static_cast<Action*>(element->actions->items[--element->actions->count]);
        element->actions->items[element->actions->count] = nullptr;
        action->_listingManager = nullptr;
        action->release();
        element = findElement(target);
        if (!element)
            return;
    }

    if (_currentTarget == element)
        _currentTargetSalvaged = true;
    else
        deleteHashElement(element);
}

void ActionManager::removeAction(Action* action)
{
    if (!action)
        return;

    _hashElement* element = findElement(action->getOriginalTarget());
    if (!element)
        return;

    const long index = ktArrayGetIndexOfObject(element->actions, action);
    if (index != -1)
        removeActionAtIndex(index, element);
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    _hashElement* element = findElement(target);
    if (!element)
        return;

    const long count = element->actions->count;
    for (long i = 0; i < count; ++i) {
        Action* action = static_cast<Action*>(element->actions->items[i]);
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(i, element);
            break;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    // The entry is looked up again after each removal: the last removal
    // deletes it, and a released action may run code that changes the list.
    long i = 0;
    for (;;) {
        _hashElement* element = findElement(target);
        if (!element || i >= element->actions->count)
            break;
        Action* action = static_cast<Action*>(element->actions->items[i]);
        if (action->getTag() == tag && action->getOriginalTarget() == target)
            removeActionAtIndex(i, element);
        else
            ++i;
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    _hashElement* element = findElement(target);
    if (!element || !element->actions)
        return nullptr;

    const long count = element->actions->count;
    for (long i = 0; i < count; ++i) {
        Action* action = static_cast<Action*>(element->actions->items[i]);
        if (action->getTag() == tag)
            return action;
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    _hashElement* element = findElement(target);
    if (!element || !element->actions)
        return 0;
    return element->actions->count;
}

void ActionManager::pauseTarget(Node* target)
{
    _hashElement* element = findElement(target);
    if (element)
        element->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    _hashElement* element = findElement(target);
    if (element)
        element->paused = false;
}

Vector<Node*> ActionManager::pauseAllRunningActions()
{
    Vector<Node*> paused;
    for (_hashElement* element = _targets; element; element = static_cast<_hashElement*>(element->hh.next)) {
        if (!element->paused) {
            element->paused = true;
            paused.pushBack(element->target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targets)
{
    for (Node* target : targets)
        resumeTarget(target);
}

void ActionManager::update(float dt)
{
    // Stepping the manager from inside one of its own steps would corrupt
    // the walk below; such a call does nothing.
    if (_currentTarget)
        return;

    _hashElement* element = _targets;
    while (element) {
        // An entry may already be current when the previous one was deleted
        // (see below); its salvaged mark is then kept.
        if (_currentTarget != element) {
            _currentTarget = element;
            _currentTargetSalvaged = false;
        }

        if (!element->paused) {
            // The length is read anew before each action: actions added
            // during the steps are stepped in this frame.
            for (element->actionIndex = 0; element->actionIndex < element->actions->count; element->actionIndex++) {
                element->currentAction = static_cast<Action*>(element->actions->items[element->actionIndex]);
                if (!element->currentAction) {
                    continue;
                }

                element->currentActionSalvaged = false;
                element->currentAction->step(dt);

                if (element->currentActionSalvaged) {
                    // Removed during its own step: drop the reference taken
                    // when it was salvaged.
                    element->currentAction->release();
                } else if (element->currentAction->isDone()) {
                    Action* action = element->currentAction;
                    action->stop();
                    if (element->currentActionSalvaged) {
                        // Its stop removed it already.
                        action->release();
                    } else {
                        // Removed from this list at its index rather than
                        // looked up through its original target, which may
                        // have been changed since it was added. Its stop may
                        // have removed earlier actions (the index follows
                        // them) but cannot have moved it elsewhere.
                        element->currentAction = nullptr;
                        long index = element->actionIndex;
                        if (index >= element->actions->count || element->actions->items[index] != action)
                            index = ktArrayGetIndexOfObject(element->actions, action);
                        if (index != -1)
                            removeActionAtIndex(index, element);
                    }
                }

                element->currentAction = nullptr;
            }
        }

        // Read after the steps, which may have deleted other entries.
        _hashElement* next = static_cast<_hashElement*>(element->hh.next);

        if (_currentTargetSalvaged && element->actions->count == 0) {
            // The next entry becomes current before this target is released:
            // code run by the release then cannot delete the entry the walk
            // goes to next, only mark it.
            _currentTarget = next;
            _currentTargetSalvaged = false;
            deleteHashElement(element);
        }

        element = next;
    }

    _currentTarget = nullptr;
}

} // namespace kite
