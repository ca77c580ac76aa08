/*
 * Takes the target out of its parent on update, with the cleanup flag chosen at creation.
 */
#include "kite/2d/actions/instant/RemoveSelf.h"

#include "kite/2d/Node.h"

#include <new>

namespace kite {

RemoveSelf::RemoveSelf()
    : _isNeedCleanUp(true)
{
}

RemoveSelf::~RemoveSelf()
{
}

RemoveSelf* RemoveSelf::create(bool isNeedCleanUp)
{
    auto* action = new (std::nothrow) RemoveSelf();
    if (!action)
        return nullptr;
    action->init(isNeedCleanUp);
    action->autorelease();
    return action;
}

bool RemoveSelf::init(bool isNeedCleanUp)
{
    _isNeedCleanUp = isNeedCleanUp;
    return true;
}

void RemoveSelf::update(float)
{
    // Removal may drop the last reference to the target, so nothing here touches _target after
    // this call.
    if (_target)
        _target->removeFromParentAndCleanup(_isNeedCleanUp);
}

// The former parent is not recorded, so the reverse cannot put the target back.
RemoveSelf* RemoveSelf::reverse() const
{
    return RemoveSelf::create(_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::clone() const
{
    return RemoveSelf::create(_isNeedCleanUp);
}

} // namespace kite
