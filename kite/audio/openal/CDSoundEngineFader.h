#pragma once
// Fades the sound engine's master gain; stopping stops every sound.
#include "kite/audio/openal/CDSoundEngine.h"
#include "kite/audio/CDPropertyModifier.h"

namespace kite {

class CDSoundEngineFader : public CDTargetPropertyModifier<CDSoundEngine, &CDSoundEngine::setMasterGain, &CDSoundEngine::masterGain, &CDSoundEngine::stopAllSounds>
{
public:
    using CDTargetPropertyModifier::CDTargetPropertyModifier;
};

} // namespace kite
