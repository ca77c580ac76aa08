/*
 * Keeps one mute and one enabled value and copies each change to shared-owned members, which can
 * themselves be groups. A member is brought into line when it joins, and after that only real
 * changes are passed on.
 */
#include "kite/audio/CDAudioInterruptTargetGroup.h"

#include <algorithm>

namespace kite {

CDAudioInterruptTargetGroup::CDAudioInterruptTargetGroup()
{
    _children.reserve(32);
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(const std::shared_ptr<CDAudioInterruptProtocol>& target)
{
    if (!target) {
        return;
    }
    target->setMute(_mute);
    target->setEnabled(_enabled);
    _children.push_back(target);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(const CDAudioInterruptProtocol* target)
{
    auto found = std::find_if(_children.begin(), _children.end(),
                              [target](const std::shared_ptr<CDAudioInterruptProtocol>& child) { return child.get() == target; });
    // Erases the first match only, so a target added twice stays a member once.
    if (found != _children.end()) {
        _children.erase(found);
    }
}

void CDAudioInterruptTargetGroup::setMute(bool mute)
{
    // Setting the value already held reaches no member, even one changed directly since.
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    for (const auto& child : _children) {
        child->setMute(mute);
    }
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled)
{
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    for (const auto& child : _children) {
        child->setEnabled(enabled);
    }
}

} // namespace kite
