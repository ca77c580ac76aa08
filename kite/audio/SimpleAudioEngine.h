#pragma once
// The engine side of the simple audio engine: one background music track and
// any number of short effects by file name. It resolves names with the file
// utilities and forwards every call to the platform side.

namespace KiteSound {

class SimpleAudioEngine
{
public:
    // Made on first call; does not make the platform side.
    static SimpleAudioEngine* getInstance();
    // The instance when there is one; never makes it.
    static SimpleAudioEngine* peekInstance();
    // Deletes the instance, then ends the platform side.
    static void end();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    // releaseData is not used: the music is stopped either way.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    // What playEffect answers for an effect it refused: its file is not
    // there or did not load, or effects are off.
    static constexpr unsigned int kEffectRefused = 0xFEEDBAB;

    // The id of the started effect, kEffectRefused, or the sentinel of no
    // free source (0xFEEDFAC).
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                                    float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

    virtual ~SimpleAudioEngine();

protected:
    SimpleAudioEngine();
};

} // namespace KiteSound
