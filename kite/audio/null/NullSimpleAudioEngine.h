#pragma once
// The simple audio engine's null device: no mixer, no decoding. It keeps the
// music's state and the volumes, gives the effects their sound ids and records every
// call (NullAudioLog). Music and effects play until stopped.
#include "kite/audio/SimpleAudioBackend.h"

namespace kite {

class NullSimpleAudioEngine : public SimpleAudioBackend
{
public:
    NullSimpleAudioEngine();

    void preloadBackgroundMusic(const std::string& filePath) override;
    void playBackgroundMusic(const std::string& filePath, bool loop) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    void rewindBackgroundMusic() override;
    bool willPlayBackgroundMusic() override;
    bool isBackgroundMusicPlaying() override;
    float backgroundMusicVolume() override;
    // Clamped to 0..1; not a number gives 1, as on a sound device.
    void setBackgroundMusicVolume(float volume) override;
    float effectsVolume() override;
    void setEffectsVolume(float volume) override;
    // A new sound id, from 1.
    unsigned int playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(unsigned int soundId) override;
    void pauseEffect(unsigned int soundId) override;
    void resumeEffect(unsigned int soundId) override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& filePath) override;
    void unloadEffect(const std::string& filePath) override;

private:
    bool _musicPlaying = false;
    float _musicVolume = 1.0f;
    float _effectsVolume = 1.0f;
    unsigned int _nextSoundId = 1;
};

} // namespace kite
