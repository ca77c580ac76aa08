#pragma once
// Fades a sound source handle's gain.
#include "kite/audio/CDPropertyModifier.h"

#include <memory>

namespace kite {

class CDSoundSource;

class CDSoundSourceFader : public CDPropertyModifier
{
public:
    CDSoundSourceFader(std::shared_ptr<CDSoundSource> target, int interpolationType, float startVal, float endVal)
        : CDPropertyModifier(interpolationType, startVal, endVal)
        , _target(std::move(target))
    {}
    const std::shared_ptr<CDSoundSource>& target() const { return _target; }

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    // Must not be null: the overrides dereference it unchecked. Holding a share keeps the source
    // alive until the fader goes.
    std::shared_ptr<CDSoundSource> _target;
};

} // namespace kite
