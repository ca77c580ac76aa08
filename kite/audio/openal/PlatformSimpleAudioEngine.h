#pragma once
// The platform side of the simple audio engine: music through the audio
// manager's music channel, effects decoded once into sound-engine buffers
// and played on source group 0.
#include "kite/audio/SimpleAudioBackend.h"
#include "kite/audio/openal/CDSoundEngine.h"

#include <memory>
#include <string>

namespace kite {

class CDAudioManager;
class CDBufferManager;
class CDSoundSource;

class SimpleAudioEngine : public SimpleAudioBackend
{
public:
    // Made on first use, with the shared audio manager, whose update it has
    // run at every frame.
    static SimpleAudioEngine* sharedEngine();
    // Releases the manager (and with it the sound engine and the OpenAL
    // context), the buffer manager and the shared instance.
    static void end();

    void preloadBackgroundMusic(const std::string& filePath) override;
    void playBackgroundMusic(const std::string& filePath, bool loop) override;
    void playBackgroundMusic(const std::string& filePath) { playBackgroundMusic(filePath, true); }
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    void rewindBackgroundMusic() override;
    bool willPlayBackgroundMusic() override;
    bool isBackgroundMusicPlaying() override;
    float backgroundMusicVolume() override;
    // Clamped to 0..1; not a number gives 1.
    void setBackgroundMusicVolume(float volume) override;
    float effectsVolume() override;
    void setEffectsVolume(float volume) override;

    // The source name the effect plays on, CDSoundMutedSentinel when the file
    // did not load or effects are off, or CDNoSourceSentinel.
    ALuint playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain) override;
    ALuint playEffect(const std::string& filePath, bool loop) { return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f); }
    void stopEffect(ALuint soundId) override;
    void pauseEffect(ALuint soundId) override;
    void resumeEffect(ALuint soundId) override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& filePath) override;
    void unloadEffect(const std::string& filePath) override;

    bool mute() const { return _mute; }
    void setMute(bool mute);
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);
    // A handle on a source of group 0 with the file attached; null when the
    // file does not load.
    std::shared_ptr<CDSoundSource> soundSourceForFile(const std::string& filePath);

    ~SimpleAudioEngine() override;

private:
    SimpleAudioEngine();
    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;

    CDAudioManager* _manager;
    CDSoundEngine* _soundEngine;
    std::unique_ptr<CDBufferManager> _bufferManager;
    bool _mute = false;
    bool _enabled = true;
};

} // namespace kite
