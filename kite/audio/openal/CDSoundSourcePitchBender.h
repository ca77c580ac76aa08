#pragma once
// Bends a sound source handle's pitch.
#include "kite/audio/openal/CDSoundSource.h"
#include "kite/audio/CDPropertyModifier.h"

namespace kite {

class CDSoundSourcePitchBender : public CDTargetPropertyModifier<CDSoundSource, &CDSoundSource::setPitch, &CDSoundSource::pitch, &CDSoundSource::stop>
{
public:
    using CDTargetPropertyModifier::CDTargetPropertyModifier;
};

} // namespace kite
