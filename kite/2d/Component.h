#pragma once
// A named behaviour object attached to a node. The node's component
// container tells it when it is attached and detached and, while the node's
// per-frame update is scheduled, passes it the frame time. The base class
// has no behaviour of its own: its hooks reach only a script engine of the
// peer-keeping kind; subclasses add the behaviour.

#include <string>

#include "kite/base/Ref.h"

namespace kite {

class Node;

class Component : public Ref
{
public:
    // A new autoreleased component, or null when it cannot be made.
    static Component* create();

    ~Component() override;

    virtual bool init();
    // Attached to a node (called by the container after it is stored).
    virtual void onEnter();
    // Detached from its node (called by the container before it lets go).
    virtual void onExit();
    // Once per frame while the owner's update is scheduled.
    virtual void update(float delta);
    // Nothing to write for the base component; true.
    virtual bool serialize(void* r);
    // Stored only: the container updates disabled components too.
    virtual bool isEnabled() const;
    virtual void setEnabled(bool enabled);

    // The key under which a container stores the component, read when it is
    // added: renaming an attached component does not move it.
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    // The node it is attached to, not retained; null while detached.
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }

protected:
    Component();

    Node* _owner;
    std::string _name;
    bool _enabled;
    // The installed script engine's kind when the component was made, 0 without one.
    int _scriptType;
};

} // namespace kite
