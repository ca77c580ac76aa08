#pragma once
// Pans a sound source handle.
#include "kite/audio/openal/CDSoundSource.h"
#include "kite/audio/CDPropertyModifier.h"

namespace kite {

class CDSoundSourcePanner : public CDTargetPropertyModifier<CDSoundSource, &CDSoundSource::setPan, &CDSoundSource::pan, &CDSoundSource::stop>
{
public:
    using CDTargetPropertyModifier::CDTargetPropertyModifier;
};

} // namespace kite
