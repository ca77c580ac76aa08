#pragma once
// Pans a sound source handle.
#include "kite/audio/CDPropertyModifier.h"

#include <memory>

namespace kite {

class CDSoundSource;

// Inherits the stepping and the curve from the base and adds only the target; modify() reaches it
// through the three overrides.
class CDSoundSourcePanner : public CDPropertyModifier
{
public:
    CDSoundSourcePanner(std::shared_ptr<CDSoundSource> target, int interpolationType, float startVal, float endVal)
        : CDPropertyModifier(interpolationType, startVal, endVal)
        , _target(std::move(target))
    {}
    const std::shared_ptr<CDSoundSource>& target() const { return _target; }

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;

private:
    // Must be non-null before the first modify(), which dereferences it through
    // _setTargetProperty().
    std::shared_ptr<CDSoundSource> _target;
};

} // namespace kite
