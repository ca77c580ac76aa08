/*
 * Ties the base class's stepping to one shared engine: modify() in the base reaches it through the
 * overrides declared here.
 */
#pragma once
// Fades the sound engine's master gain; stopping stops every sound.
#include "kite/audio/CDPropertyModifier.h"

#include <memory>

namespace kite {

class CDSoundEngine;

class CDSoundEngineFader : public CDPropertyModifier
{
public:
    CDSoundEngineFader(std::shared_ptr<CDSoundEngine> target, int interpolationType, float startVal, float endVal)
        : CDPropertyModifier(interpolationType, startVal, endVal)
        , _target(std::move(target))
    {}
    const std::shared_ptr<CDSoundEngine>& target() const { return _target; }

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    // Shared ownership keeps the engine alive while the fader exists; must not be null, since the
    // overrides dereference it unchecked.
    std::shared_ptr<CDSoundEngine> _target;
};

} // namespace kite
