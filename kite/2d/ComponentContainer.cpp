#include "kite/2d/ComponentContainer.h"

#include <new>
#include <utility>
#include <vector>

#include "kite/2d/Component.h"
#include "kite/2d/Node.h"

namespace kite {

ComponentContainer::ComponentContainer(Node* owner)
    : _components(nullptr)
    , _owner(owner)
{
}

ComponentContainer::~ComponentContainer()
{
    delete _components;
    _components = nullptr;
}

Component* ComponentContainer::get(const std::string& name) const
{
    return _components ? _components->at(name) : nullptr;
}

bool ComponentContainer::add(Component* com)
{
    if (!com)
        return false;
    if (!_components) {
        // The table's hash map keeps its default maximum load factor of 1.
        _components = new (std::nothrow) Map<std::string, Component*>();
        if (!_components)
            return false;
    }

    // The name is read once, here: it stays the key even if renamed later.
    const std::string name = com->getName();
    if (_components->at(name))
        return false;

    com->setOwner(_owner);
    _components->insert(name, com);
    com->onEnter();
    return true;
}

void ComponentContainer::detach(const std::string& key, Component* com)
{
    // Kept alive across onExit, which may change the table.
    com->retain();
    com->onExit();
    com->setOwner(nullptr);
    if (_components && _components->at(key) == com)
        _components->erase(key);
    com->release();
}

bool ComponentContainer::remove(const std::string& name)
{
    if (!_components)
        return false;
    Component* com = _components->at(name);
    if (!com)
        return false;
    // The key is copied: `name` may be the component's own name, which onExit could change.
    detach(std::string(name), com);
    return true;
}

bool ComponentContainer::remove(Component* com)
{
    if (!_components)
        return false;
    for (auto it = _components->begin(); it != _components->end(); ++it) {
        if (it->second == com) {
            const std::string key = it->first;
            detach(key, com);
            break;
        }
    }
    return true;
}

void ComponentContainer::removeAll()
{
    if (!_components)
        return;

    // The table is taken out first, so exit hooks that add or remove
    // components cannot change it while it is walked.
    Map<std::string, Component*>* components = _components;
    _components = nullptr;
    for (auto& entry : *components) {
        entry.second->onExit();
        entry.second->setOwner(nullptr);
    }
    delete components;

    if (_owner)
        _owner->unscheduleUpdate();
}

void ComponentContainer::visit(float delta)
{
    if (!_components)
        return;

    // The owner stays alive through the pass. Updates run over a snapshot of
    // the table, each component retained: an update may add, remove or
    // destroy components; one that left the table before its turn is skipped.
    Node* owner = _owner;
    if (owner)
        owner->retain();

    std::vector<std::pair<std::string, Component*>> pass;
    pass.reserve(static_cast<size_t>(_components->size()));
    for (auto& entry : *_components) {
        entry.second->retain();
        pass.emplace_back(entry.first, entry.second);
    }

    for (auto& entry : pass) {
        if (_components && _components->at(entry.first) == entry.second)
            entry.second->update(delta);
    }

    for (auto& entry : pass)
        entry.second->release();

    // Last: releasing the owner may destroy it, and this container with it.
    if (owner)
        owner->release();
}

bool ComponentContainer::isEmpty() const
{
    return _components == nullptr || _components->empty();
}

} // namespace kite
