/*
 * Binds the general property modifier to one long audio source: the base class receives the curve
 * type and both end values, and the overrides let it read, set and halt the target.
 */
#pragma once
// Fades a long audio source's volume; completing pauses it rather than stopping.
#include "kite/audio/CDPropertyModifier.h"

#include <memory>

namespace kite {

class CDLongAudioSource;

class CDLongAudioSourceFader : public CDPropertyModifier
{
public:
    CDLongAudioSourceFader(std::shared_ptr<CDLongAudioSource> target, int interpolationType, float startVal, float endVal)
        : CDPropertyModifier(interpolationType, startVal, endVal)
        , _target(std::move(target))
    {}
    const std::shared_ptr<CDLongAudioSource>& target() const { return _target; }

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    // Shared ownership keeps the source alive for as long as the fader exists.
    std::shared_ptr<CDLongAudioSource> _target;
};

} // namespace kite
