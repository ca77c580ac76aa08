/*
 * Gives one shared entry point to game audio and splits the work over three helpers. Background
 * music goes to the audio manager, effects go to the manager's sound engine, and the buffer
 * manager turns effect file paths into the sound ids that engine plays. Mute and enabled go
 * through the audio manager. The shared object is built on first use and lives until end(), after
 * which pointers to it are dangling.
 */
#include "kite/audio/openal/PlatformSimpleAudioEngine.h"

#include "kite/audio/openal/CDAudioManager.h"
#include "kite/audio/openal/CDBufferManager.h"
#include "kite/audio/openal/CDSoundSource.h"
#include "kite/audio/SimpleAudioEngine.h"

#include <cmath>
#include <mutex>

namespace kite {

// Callers compare playEffect()'s result with kEffectRefused, so both constants must keep the same
// value.
static_assert(KiteSound::SimpleAudioEngine::kEffectRefused == CDSoundMutedSentinel,
              "the engine side refuses an effect with the sound engine's own answer");

namespace {

std::mutex s_engineMutex;
SimpleAudioEngine* s_sharedEngine = nullptr;

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    // Held through the check and the creation, so two threads asking at once get the same object.
    std::lock_guard<std::mutex> lock(s_engineMutex);
    if (!s_sharedEngine) {
        s_sharedEngine = new SimpleAudioEngine();
    }
    return s_sharedEngine;
}

void SimpleAudioEngine::end()
{
    // Stays locked through the whole teardown. The mutex is not recursive, so nothing run from
    // here may call sharedEngine() or end().
    std::lock_guard<std::mutex> lock(s_engineMutex);
    if (s_sharedEngine) {
        s_sharedEngine->_manager = nullptr;
    }
    // The buffers belong to the sound engine: their manager goes with it.
    if (s_sharedEngine) {
        s_sharedEngine->_bufferManager.reset();
        s_sharedEngine->_soundEngine = nullptr;
    }
    // Comes after the buffer manager is gone and the borrowed pointers are cleared, so the wrapper
    // holds nothing of the sound engine by then. Without a shared object this still runs, and
    // deleting null does nothing. A later sharedEngine() builds everything anew.
    CDAudioManager::end();
    delete s_sharedEngine;
    s_sharedEngine = nullptr;
}

// Each initializer uses the member before it, so the header must declare _manager, _soundEngine
// and _bufferManager in this order.
SimpleAudioEngine::SimpleAudioEngine()
    : _manager(CDAudioManager::sharedManager())
    , _soundEngine(_manager->soundEngine())
    , _bufferManager(new CDBufferManager(_soundEngine))
{
    // The frames drive the manager: the music's end is heard at the next one.
    _manager->scheduleUpdate();
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath)
{
    _manager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop)
{
    _manager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic()
{
    _manager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    _manager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    _manager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    _manager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    return _manager->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    return _manager->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::backgroundMusicVolume()
{
    return _manager->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    _manager->backgroundMusic()->setVolume(clampVolume(volume));
}

float SimpleAudioEngine::effectsVolume()
{
    return _soundEngine->masterGain();
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    _soundEngine->setMasterGain(clampVolume(volume));
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain)
{
    int soundId = _bufferManager->bufferForFile(filePath, true);
    // An id of -1 means there is no buffer to play, and the caller gets the same answer as for a
    // sound the engine refuses.
    if (soundId == -1) {
        return CDSoundMutedSentinel;
    }
    return _soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

// Takes the value playEffect() returned, which names an OpenAL source, not the buffer id that
// bufferForFile() gives. The pause and resume calls below expect the same.
void SimpleAudioEngine::stopEffect(ALuint soundId)
{
    _soundEngine->stopSound(soundId);
}

void SimpleAudioEngine::pauseEffect(ALuint soundId)
{
    _soundEngine->pauseSound(soundId);
}

void SimpleAudioEngine::resumeEffect(ALuint soundId)
{
    _soundEngine->resumeSound(soundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    _soundEngine->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects()
{
    _soundEngine->resumeAllSounds();
}

void SimpleAudioEngine::stopAllEffects()
{
    _soundEngine->stopAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath)
{
    // The id is dropped here; playEffect() asks for it again by the same path.
    _bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath)
{
    _bufferManager->releaseBufferForFile(filePath);
}

void SimpleAudioEngine::setMute(bool mute)
{
    // Compares with this object's own copy, so a repeated value does not reach the manager.
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    _manager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled)
{
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    _manager->setEnabled(enabled);
}

std::shared_ptr<CDSoundSource> SimpleAudioEngine::soundSourceForFile(const std::string& filePath)
{
    // Unlike playEffect(), this starts nothing: the caller gets a handle on a source from group 0,
    // the group playEffect() also uses, and while it lives that source is out of the effects'
    // rotation.
    int soundId = _bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) {
        return nullptr;
    }
    return _soundEngine->soundSourceForSound(soundId, 0);
}

} // namespace kite
