/*
 * Passes the values modify() computes to the engine's master gain, and its completion stop to all
 * sounds.
 */
#include "kite/audio/CDSoundEngineFader.h"

#include "kite/audio/CDSoundEngine.h"

namespace kite {

void CDSoundEngineFader::_setTargetProperty(float value)
{
    _target->setMasterGain(value);
}

float CDSoundEngineFader::_getTargetProperty()
{
    return _target->masterGain();
}

void CDSoundEngineFader::_stopTarget()
{
    _target->stopAllSounds();
}

} // namespace kite
