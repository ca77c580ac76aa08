#pragma once
// Passes mute and enable on to its members, in the order they were added.
#include "kite/audio/CDAudioInterruptProtocol.h"

#include <memory>
#include <vector>

namespace kite {

class CDAudioInterruptTargetGroup : public CDAudioInterruptProtocol
{
public:
    CDAudioInterruptTargetGroup();

    // The new member takes the group's current mute and enabled values.
    void addAudioInterruptTarget(const std::shared_ptr<CDAudioInterruptProtocol>& target);
    // Removes that very object; one never added is ignored.
    void removeAudioInterruptTarget(const CDAudioInterruptProtocol* target);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    std::vector<std::shared_ptr<CDAudioInterruptProtocol>> _children;
    bool _enabled = true;
    bool _mute = false;
};

} // namespace kite
