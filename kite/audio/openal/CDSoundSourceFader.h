#pragma once
// Fades a sound source handle's gain.
#include "kite/audio/openal/CDSoundSource.h"
#include "kite/audio/CDPropertyModifier.h"

namespace kite {

class CDSoundSourceFader : public CDTargetPropertyModifier<CDSoundSource, &CDSoundSource::setGain, &CDSoundSource::gain, &CDSoundSource::stop>
{
public:
    using CDTargetPropertyModifier::CDTargetPropertyModifier;
};

} // namespace kite
