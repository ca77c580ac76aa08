/*
 * Answers the simple engine's calls from three values, the music flag and the two volumes, and
 * writes the rest to NullAudioLog. Effects are not tracked: a started one leaves nothing behind
 * but its id and its line, so stopping or pausing an effect changes no state here. The playing
 * flag follows the last play, stop, pause or resume call.
 */
#include "kite/audio/null/NullSimpleAudioEngine.h"

#include "kite/audio/null/NullAudioLog.h"

namespace kite {

NullSimpleAudioEngine::NullSimpleAudioEngine()
{
    NullAudioLog::add("open simple");
}

void NullSimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath)
{
    NullAudioLog::add("music preload " + filePath);
}

void NullSimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop)
{
    _musicPlaying = true;
    NullAudioLog::add("music play " + filePath + " loop " + (loop ? "1" : "0"));
}

void NullSimpleAudioEngine::stopBackgroundMusic()
{
    _musicPlaying = false;
    NullAudioLog::add("music stop");
}

void NullSimpleAudioEngine::pauseBackgroundMusic()
{
    // Pause and stop leave the same state: isBackgroundMusicPlaying answers false after both, and
    // the log line alone tells them apart.
    _musicPlaying = false;
    NullAudioLog::add("music pause");
}

void NullSimpleAudioEngine::resumeBackgroundMusic()
{
    _musicPlaying = true;
    NullAudioLog::add("music resume");
}

void NullSimpleAudioEngine::rewindBackgroundMusic()
{
    // The flag is left alone: rewinding neither starts nor pauses the music.
    NullAudioLog::add("music rewind");
}

bool NullSimpleAudioEngine::willPlayBackgroundMusic()
{
    // Nothing here can keep music from playing, so the answer does not depend on a preload or a
    // path.
    return true;
}

bool NullSimpleAudioEngine::isBackgroundMusicPlaying()
{
    return _musicPlaying;
}

float NullSimpleAudioEngine::backgroundMusicVolume()
{
    return _musicVolume;
}

void NullSimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    // Stored and logged after clamping, so the line shows the volume in effect: 1.5 is kept as 1
    // and written "1.00", -0.2 is kept as 0.
    _musicVolume = clampVolume(volume);
    NullAudioLog::add("music volume " + NullAudioLog::volume(_musicVolume));
}

float NullSimpleAudioEngine::effectsVolume()
{
    return _effectsVolume;
}

void NullSimpleAudioEngine::setEffectsVolume(float volume)
{
    _effectsVolume = clampVolume(volume);
    NullAudioLog::add("effects volume " + NullAudioLog::volume(_effectsVolume));
}

unsigned int NullSimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                               float gain)
{
    // The counter moves on with each call, also for a path played before, so two plays of one file
    // get ids 1 and 2.
    unsigned int soundId = _nextSoundId++;
    // Pitch, pan and gain are written as they came, neither clamped nor multiplied by the effects
    // volume.
    NullAudioLog::add("effect play " + std::to_string(soundId) + " " + filePath + " loop " + (loop ? "1" : "0")
                      + " pitch " + NullAudioLog::volume(pitch) + " pan " + NullAudioLog::volume(pan) + " gain "
                      + NullAudioLog::volume(gain));
    return soundId;
}

void NullSimpleAudioEngine::stopEffect(unsigned int soundId)
{
    // Any id is accepted and logged, also one that was never given out.
    NullAudioLog::add("effect stop " + std::to_string(soundId));
}

void NullSimpleAudioEngine::pauseEffect(unsigned int soundId)
{
    NullAudioLog::add("effect pause " + std::to_string(soundId));
}

void NullSimpleAudioEngine::resumeEffect(unsigned int soundId)
{
    NullAudioLog::add("effect resume " + std::to_string(soundId));
}

void NullSimpleAudioEngine::pauseAllEffects()
{
    NullAudioLog::add("effects pause");
}

void NullSimpleAudioEngine::resumeAllEffects()
{
    NullAudioLog::add("effects resume");
}

void NullSimpleAudioEngine::stopAllEffects()
{
    NullAudioLog::add("effects stop");
}

void NullSimpleAudioEngine::preloadEffect(const std::string& filePath)
{
    NullAudioLog::add("effect preload " + filePath);
}

void NullSimpleAudioEngine::unloadEffect(const std::string& filePath)
{
    NullAudioLog::add("effect unload " + filePath);
}

} // namespace kite
