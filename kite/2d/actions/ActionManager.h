#pragma once
// Runs the actions of every node that has some: one list per target node.

#include "kite/base/Ref.h"
#include "kite/base/Vector.h"

#include <sys/types.h>

namespace kite {

class Action;
class Node;
struct _hashElement;

// Owns the running actions. The Director makes one manager, schedules its
// `update` before every other per-frame callback, and every node uses it
// unless given another. The manager retains each listed action and each
// target that has at least one action; a target's entry (its action list and
// paused flag) exists only while the list is not empty.
//
// Actions may call any operation of the manager while they are being stepped:
// removing themselves, other actions, whole targets, or adding actions. The
// walk in `update` stays consistent and nothing removed is freed before its
// step returns. Main thread only.
class ActionManager : public Ref
{
public:
    ActionManager();
    ~ActionManager() override;

    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Appends the action to the target's list (creating the entry with the
    // given paused flag when the target has none; an existing entry keeps its
    // own flag) and starts the action on the target. Null action or target:
    // ignored. An action already in a list (of this or another manager) is
    // refused and logged; once removed or finished it may be added again.
    void addAction(Action* action, Node* target, bool paused);

    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    // Removes the action from the list of its original target. Never calls
    // the action's `stop`.
    void removeAction(Action* action);
    // The first action with the tag whose original target is the target.
    void removeActionByTag(int tag, Node* target);
    // Every action with the tag whose original target is the target.
    void removeAllActionsByTag(int tag, Node* target);

    // The first action of the target's list with the tag, or null.
    Action* getActionByTag(int tag, const Node* target) const;
    // Paused actions included; 0 when the target has no actions.
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;

    // Nothing when the target has no actions: a pause is not remembered for
    // a node whose entry does not exist yet.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    // Pauses every running target and returns those targets, in table order.
    Vector<Node*> pauseAllRunningActions();
    void resumeTargets(const Vector<Node*>& targets);

    // Steps every action of every unpaused target once; an action that
    // reports done after its step is stopped and taken out of the list it
    // was stepped in.
    void update(float dt);

protected:
    void removeActionAtIndex(ssize_t index, _hashElement* element);
    void deleteHashElement(_hashElement* element);
    void actionAllocWithHashElement(_hashElement* element);

    _hashElement* findElement(const Node* target) const;

    // Entries in creation order, keyed by target address.
    _hashElement* _targets;
    // The entry being stepped by `update`; null outside it.
    _hashElement* _currentTarget;
    // Set when the current entry lost its last action during its steps.
    bool _currentTargetSalvaged;
};

} // namespace kite
