#pragma once
// The root of every action: a small object that changes one node over time.

#include "kite/base/Clonable.h"
#include "kite/base/Ref.h"

#include <string>

namespace kite {

class ActionManager;
class Node;

// An action is attached to one target node by the action manager, stepped
// once per frame with the frame's delta time, and removed when `isDone`
// reports true. It retains the nodes it names, its target (until `stop`) and
// its original target, so neither a step nor a script asking for them reaches
// a freed node; a node's cleanup removes its actions, which lets them go. An
// action runs on one target at a time and may be in at most one action list,
// once: a manager refuses an action that is already listed by any manager.
class Action : public Ref, public Clonable
{
public:
    // The tag of an untagged action.
    static constexpr int INVALID_TAG = -1;

    // "<Action | Tag = %d" with the tag.
    virtual std::string description() const;
    // A new autoreleased action built from the same creation parameters
    // (neither run state nor tag); null here.
    Action* clone() const override;
    // A new autoreleased action doing the opposite change, or null; null here.
    virtual Action* reverse() const;
    virtual bool isDone() const;
    // Sets the original target and the target to the node.
    virtual void startWithTarget(Node* target);
    // Clears (and releases) the target; the original target is kept.
    virtual void stop();
    // Called once per frame with the delta time in seconds.
    virtual void step(float dt);
    // Applies the action at a normalised progress (0 start, 1 end).
    virtual void update(float time);
    // Whether the action is this one or is held, at any depth, inside it; a
    // composite asks its inner actions. Keeps setters from building a cycle.
    virtual bool containsAction(const Action* action) const { return action == this; }

    Node* getTarget() const { return _target; }
    // Retains the node and releases the previous target.
    void setTarget(Node* target);
    Node* getOriginalTarget() const { return _originalTarget; }
    // Retains the node and releases the previous original target.
    void setOriginalTarget(Node* originalTarget);
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    ~Action() override;

protected:
    Action();

    // The node the action was started with; the manager finds the action's
    // list through it. Retained, not cleared by `stop`. Set through
    // `setOriginalTarget` only.
    Node* _originalTarget;
    // The node being changed, retained; cleared by `stop`. Set through
    // `setTarget` only.
    Node* _target;
    int _tag;

private:
    friend class ActionManager;
    // The manager whose list holds this action, null while it is in none.
    // Set and cleared by that manager only.
    ActionManager* _listingManager;
};

} // namespace kite
