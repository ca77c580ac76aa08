#pragma once
// The components of one node, stored by name. The table is made by the
// first add; the container tells each component when it is attached and
// detached and hands the frame time to all of them.

#include <string>

#include "kite/base/Map.h"

namespace kite {

class Component;
class Node;

class ComponentContainer
{
public:
    // `owner` is not retained: the node owns its container.
    explicit ComponentContainer(Node* owner);
    // Releases the components still stored, without detaching them.
    virtual ~ComponentContainer();

    // The component stored under `name`, or null.
    virtual Component* get(const std::string& name) const;
    // False, changing nothing, for null or when a component of the same name
    // is stored already; otherwise attaches, stores (retained) and enters it.
    virtual bool add(Component* com);
    // False when no component is stored under `name`; otherwise detaches it.
    virtual bool remove(const std::string& name);
    // Detaches the component if it is stored; true whenever the table exists.
    virtual bool remove(Component* com);
    // Detaches every component, drops the table and unschedules the owner's update.
    virtual void removeAll();
    // Updates every component, in the table's order.
    virtual void visit(float delta);

    bool isEmpty() const;

protected:
    // Exits and orphans the component stored under `key` and lets it go.
    void detach(const std::string& key, Component* com);

    Map<std::string, Component*>* _components;
    Node* _owner;

private:
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;
};

} // namespace kite
