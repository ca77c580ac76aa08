/*
 * Wraps a single OpenAL source: transport calls and property changes act on it by name, and the AL
 * error they leave is kept in _lastError. Attaching a sound and asking its duration go through the
 * engine instead, as long as _engine is set. Mute is built on the gain and disabling on stop(), so
 * neither needs the engine.
 */
#include "kite/audio/openal/CDSoundSource.h"

#include "kite/audio/CDNotificationCenter.h"
#include "kite/audio/openal/CDSoundEngine.h"

#include <AL/alc.h>

namespace kite {

CDSoundSource::CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* soundEngine)
    : _sourceId(sourceId)
    , _sourceIndex(sourceIndex)
    , _engine(soundEngine)
{
    // Clears any older AL error, so that recordError() stores only what the call in between
    // caused; the methods below follow the same pattern. If the query fails, _preMuteGain keeps
    // its initial 1.0.
    alGetError();
    alGetSourcef(_sourceId, AL_GAIN, &_preMuteGain);
    recordError();
}

CDSoundSource::~CDSoundSource()
{
    // Null once the engine has called _engineGone(), and then there is nothing to release the
    // source to.
    if (_engine) {
        _engine->_soundSourcePreRelease(this);
    }
}

bool CDSoundSource::play()
{
    if (!_enabled) {
        return false;
    }
    alGetError();
    alSourcePlay(_sourceId);
    recordError();
    if (_lastError != AL_NO_ERROR) {
        if (!alcGetCurrentContext()) {
            CDNotificationCenter::defaultCenter()->postNotification(kCDN_BadAlContext);
        }
        return false;
    }
    return true;
}

bool CDSoundSource::pause()
{
    alGetError();
    alSourcePause(_sourceId);
    recordError();
    return _lastError == AL_NO_ERROR;
}

bool CDSoundSource::stop()
{
    alGetError();
    alSourceStop(_sourceId);
    recordError();
    return _lastError == AL_NO_ERROR;
}

bool CDSoundSource::rewind()
{
    alGetError();
    alSourceRewind(_sourceId);
    recordError();
    return _lastError == AL_NO_ERROR;
}

bool CDSoundSource::isPlaying()
{
    // A failed query leaves 0, which is not AL_PLAYING, so failure reads as not playing.
    ALint state = 0;
    alGetError();
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    recordError();
    return state == AL_PLAYING;
}

float CDSoundSource::pitch()
{
    ALfloat value = 0;
    alGetError();
    alGetSourcef(_sourceId, AL_PITCH, &value);
    recordError();
    return value;
}

void CDSoundSource::setPitch(float pitch)
{
    alGetError();
    alSourcef(_sourceId, AL_PITCH, pitch);
    recordError();
}

float CDSoundSource::gain()
{
    if (_mute) {
        return _preMuteGain;
    }
    ALfloat value = 0;
    alGetError();
    alGetSourcef(_sourceId, AL_GAIN, &value);
    recordError();
    return value;
}

void CDSoundSource::setGain(float gain)
{
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    alGetError();
    alSourcef(_sourceId, AL_GAIN, gain);
    recordError();
}

float CDSoundSource::pan()
{
    ALfloat position[3] = {0, 0, 0};
    alGetError();
    alGetSourcefv(_sourceId, AL_POSITION, position);
    recordError();
    return position[0];
}

void CDSoundSource::setPan(float pan)
{
    alGetError();
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    recordError();
}

bool CDSoundSource::looping()
{
    ALint value = 0;
    alGetError();
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    recordError();
    return value != 0;
}

void CDSoundSource::setLooping(bool looping)
{
    alGetError();
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    recordError();
}

void CDSoundSource::setSoundId(int soundId)
{
    if (_engine) {
        _engine->_soundSourceAttachToBuffer(this, soundId);
    }
}

float CDSoundSource::durationInSeconds()
{
    return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

void CDSoundSource::setMute(bool mute)
{
    if (mute == _mute) {
        return;
    }
    // The flag flips after the two calls here but before setGain() below, because gain() and
    // setGain() bypass OpenAL while _mute is set. Muting at 0.8 stores 0.8 and sends 0;
    // setGain(0.5) then only replaces the stored value, and unmuting sends 0.5.
    if (mute) {
        _preMuteGain = gain();
        setGain(0.0f);
        _mute = true;
    } else {
        _mute = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabled)
{
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    // Enabling again only lets play() work; it restarts nothing.
    if (!enabled) {
        stop();
    }
}

} // namespace kite
