/*
 * Resolves the sound names callers pass in and hands each request to the backend that AudioDevice
 * gives, asked for anew on each call. The instance keeps no music or effect state of its own:
 * volumes and sound ids pass through unchanged in both directions. playEffect stops at a name that
 * cannot be found, while the music and preload calls hand the backend an empty path. end takes
 * down the instance and the backend together.
 */
#include "kite/audio/SimpleAudioEngine.h"

#include "kite/audio/AudioDevice.h"
#include "kite/audio/SimpleAudioBackend.h"
#include "kite/base/Log.h"
#include "kite/platform/FileUtils.h"

#include <new>
#include <string>

namespace KiteSound {

namespace {

SimpleAudioEngine* s_instance = nullptr;

kite::SimpleAudioBackend* platform()
{
    return kite::AudioDevice::simpleBackend();
}

// "" for a file that cannot be found, which is said once per name.
std::string fullPath(const char* filePath)
{
    // A null name becomes the empty path without a call to FileUtils.
    std::string path = filePath ? kite::FileUtils::getInstance()->fullPathForFilename(filePath) : std::string();
    // Null and "" count as no sound asked for and stay silent; a name with text in it that
    // resolves to nothing is logged.
    if (path.empty() && filePath && *filePath)
        kite::logOnce("SimpleAudioEngine: the sound file \"" + kite::escapeForLog(filePath) + "\" is not there");
    return path;
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance()
{
    if (!s_instance) {
        // A failed allocation gives null instead of throwing; s_instance then stays null, so the
        // next call tries again.
        s_instance = new (std::nothrow) SimpleAudioEngine();
    }
    return s_instance;
}

SimpleAudioEngine* SimpleAudioEngine::peekInstance()
{
    return s_instance;
}

void SimpleAudioEngine::end()
{
    // Deleting null does nothing, so the backend is ended even when no instance was ever made.
    // Clearing the pointer lets a later getInstance start afresh.
    delete s_instance;
    s_instance = nullptr;
    kite::AudioDevice::endSimpleBackend();
}

SimpleAudioEngine::SimpleAudioEngine() = default;
SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath)
{
    platform()->preloadBackgroundMusic(fullPath(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop)
{
    platform()->playBackgroundMusic(fullPath(filePath), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool releaseData)
{
    (void)releaseData;
    platform()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    platform()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    platform()->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    platform()->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    return platform()->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    return platform()->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::getBackgroundMusicVolume()
{
    return platform()->backgroundMusicVolume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    platform()->setBackgroundMusicVolume(volume);
}

float SimpleAudioEngine::getEffectsVolume()
{
    return platform()->effectsVolume();
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    platform()->setEffectsVolume(volume);
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain)
{
    const std::string path = fullPath(filePath);
    // A null, empty or missing name ends here with kEffectRefused, so the backend starts no effect
    // and gives out no id for it.
    if (path.empty())
        return kEffectRefused;
    return platform()->playEffect(path, loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId)
{
    platform()->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    platform()->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId)
{
    platform()->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects()
{
    platform()->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(unsigned int soundId)
{
    // The id is not checked here: kEffectRefused reaches the backend like any other id.
    platform()->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects()
{
    platform()->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* filePath)
{
    platform()->preloadEffect(fullPath(filePath));
}

void SimpleAudioEngine::unloadEffect(const char* filePath)
{
    // Resolved in the same way as in preloadEffect and playEffect, so one name reaches the backend
    // as one path while FileUtils resolves it alike.
    platform()->unloadEffect(fullPath(filePath));
}

} // namespace KiteSound
