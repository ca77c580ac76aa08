/*
 * Gives actions their do-nothing defaults and keeps their node references balanced: starting,
 * stopping and destruction all go through one helper that swaps a slot's retained node.
 */
#include "kite/2d/actions/Action.h"

#include "kite/2d/Node.h"
#include "kite/base/StringUtils.h"

namespace kite {

namespace {

// Retains the new node before the old one is released: the old node's end
// may run code that reads the slot.
void actionHoldNode(Node*& slot, Node* node)
{
    if (node == slot)
        return;
    if (node)
        node->retain();
    Node* previous = slot;
    slot = node;
    if (previous)
        previous->release();
}

} // namespace

Action::Action()
    : _originalTarget(nullptr)
    , _target(nullptr)
    , _tag(INVALID_TAG)
    , _listingManager(nullptr)
{
}

Action::~Action()
{
    // Passing null releases a node still held, so an action destroyed without `stop` does not
    // leave its target retained.
    setTarget(nullptr);
    setOriginalTarget(nullptr);
}

std::string Action::description() const
{
    return StringUtils::format("<Action | Tag = %d", _tag);
}

Action* Action::clone() const
{
    return nullptr;
}

Action* Action::reverse() const
{
    return nullptr;
}

bool Action::isDone() const
{
    // With this default the manager stops and removes the action right after its first step.
    return true;
}

void Action::setTarget(Node* target)
{
    actionHoldNode(_target, target);
}

void Action::setOriginalTarget(Node* originalTarget)
{
    actionHoldNode(_originalTarget, originalTarget);
}

void Action::startWithTarget(Node* target)
{
    setOriginalTarget(target);
    setTarget(target);
}

void Action::stop()
{
    setTarget(nullptr);
}

void Action::step(float dt)
{
}

void Action::update(float time)
{
}

} // namespace kite
