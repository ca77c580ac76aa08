#pragma once
// What the simple audio engine (KiteSound::SimpleAudioEngine) asks of the
// device that plays its music and effects: the OpenAL side
// (kite/audio/openal/PlatformSimpleAudioEngine.h) or the null one. Paths come
// resolved; an effect is named by the sound id playEffect gives.
#include <string>

namespace kite {

class SimpleAudioBackend
{
public:
    virtual ~SimpleAudioBackend() = default;

    virtual void preloadBackgroundMusic(const std::string& filePath) = 0;
    virtual void playBackgroundMusic(const std::string& filePath, bool loop) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    virtual void rewindBackgroundMusic() = 0;
    virtual bool willPlayBackgroundMusic() = 0;
    virtual bool isBackgroundMusicPlaying() = 0;
    virtual float backgroundMusicVolume() = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;
    virtual float effectsVolume() = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual unsigned int playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain) = 0;
    virtual void stopEffect(unsigned int soundId) = 0;
    virtual void pauseEffect(unsigned int soundId) = 0;
    virtual void resumeEffect(unsigned int soundId) = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void stopAllEffects() = 0;
    virtual void preloadEffect(const std::string& filePath) = 0;
    virtual void unloadEffect(const std::string& filePath) = 0;

protected:
    // A volume held to 0..1; not a number reads as full volume.
    static float clampVolume(float volume)
    {
        if (!(volume < 1.0f)) {
            return 1.0f;
        }
        return volume <= 0.0f ? 0.0f : volume;
    }
};

} // namespace kite
