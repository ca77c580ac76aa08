/*
 * A base that does nothing with time: it holds target and tag, counts as done at once, and leaves
 * copying, reversing and stepping to overrides.
 */
#include "2d/Action.h"

#include "base/StringUtils.h"

namespace kite {

Action::Action()
    : _originalTarget(nullptr)
    , _target(nullptr)
    , _tag(INVALID_TAG)
    , _listingManager(nullptr)
{
}

Action::~Action()
{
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
    return true;
}

void Action::startWithTarget(Node* target)
{
    _originalTarget = target;
    _target = target;
}

void Action::stop()
{
    // _originalTarget is kept, so the starting node stays known.
    _target = nullptr;
}

void Action::step(float dt)
{
}

void Action::update(float time)
{
}

} // namespace kite
