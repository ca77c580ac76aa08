/*
 * Passes the values modify() computes to the source's pitch; on completion the source is stopped,
 * not reset.
 */
#include "kite/audio/CDSoundSourcePitchBender.h"

#include "kite/audio/CDSoundSource.h"

namespace kite {

void CDSoundSourcePitchBender::_setTargetProperty(float value)
{
    _target->setPitch(value);
}

float CDSoundSourcePitchBender::_getTargetProperty()
{
    return _target->pitch();
}

void CDSoundSourcePitchBender::_stopTarget()
{
    _target->stop();
}

} // namespace kite
