#pragma once
// Fades a long audio source's volume; completing pauses it rather than stopping.
#include "kite/audio/openal/CDLongAudioSource.h"
#include "kite/audio/CDPropertyModifier.h"

namespace kite {

class CDLongAudioSourceFader : public CDTargetPropertyModifier<CDLongAudioSource, &CDLongAudioSource::setVolume, &CDLongAudioSource::volume, &CDLongAudioSource::pause>
{
public:
    using CDTargetPropertyModifier::CDTargetPropertyModifier;
};

} // namespace kite
