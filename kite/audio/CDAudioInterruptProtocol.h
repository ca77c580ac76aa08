#pragma once
// What every interrupt target answers: mute and enable, passed on by the
// audio manager and by interrupt target groups.

namespace kite {

class CDAudioInterruptProtocol
{
public:
    virtual ~CDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

} // namespace kite
