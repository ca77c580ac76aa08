/*
 * Passes the values modify() computes to the source's pan; on completion the source itself is
 * stopped.
 */
#include "kite/audio/CDSoundSourcePanner.h"

#include "kite/audio/CDSoundSource.h"

namespace kite {

void CDSoundSourcePanner::_setTargetProperty(float value)
{
    _target->setPan(value);
}

float CDSoundSourcePanner::_getTargetProperty()
{
    return _target->pan();
}

void CDSoundSourcePanner::_stopTarget()
{
    _target->stop();
}

} // namespace kite
