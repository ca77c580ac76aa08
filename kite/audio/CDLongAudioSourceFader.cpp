/*
 * Connects the modifier's hooks to the target's volume and pause; the target is dereferenced
 * unchecked, so it must not be null.
 */
#include "kite/audio/CDLongAudioSourceFader.h"

#include "kite/audio/CDLongAudioSource.h"

namespace kite {

void CDLongAudioSourceFader::_setTargetProperty(float value)
{
    _target->setVolume(value);
}

float CDLongAudioSourceFader::_getTargetProperty()
{
    return _target->volume();
}

void CDLongAudioSourceFader::_stopTarget()
{
    _target->pause();
}

} // namespace kite
