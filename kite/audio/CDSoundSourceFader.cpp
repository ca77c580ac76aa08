/*
 * Passes the values modify() computes to the source's gain, and its completion stop to the source.
 */
#include "kite/audio/CDSoundSourceFader.h"

#include "kite/audio/CDSoundSource.h"

namespace kite {

void CDSoundSourceFader::_setTargetProperty(float value)
{
    _target->setGain(value);
}

float CDSoundSourceFader::_getTargetProperty()
{
    return _target->gain();
}

void CDSoundSourceFader::_stopTarget()
{
    _target->stop();
}

} // namespace kite
