#pragma once
// What the id-based AudioEngine asks of the device that plays its sounds:
// the OpenAL engine (kite/audio/openal/AudioEngineImpl.h) or the null one.
// AudioDevice makes it; AudioEngine keeps the tables of ids, profiles and
// limits and forwards here only what reaches the sound.
#include <functional>
#include <string>

namespace kite::experimental {

class AudioEngineBackend
{
public:
    virtual ~AudioEngineBackend() = default;

    // False when the device cannot start: the engine is then not made.
    virtual bool init() = 0;
    // The new audio id, or AudioEngine::INVALID_AUDIO_ID.
    virtual int play2d(const std::string& filePath, bool loop, float volume) = 0;
    virtual void setVolume(int audioID, float volume) = 0;
    virtual void setLoop(int audioID, bool loop) = 0;
    virtual bool pause(int audioID) = 0;
    virtual bool resume(int audioID) = 0;
    virtual bool stop(int audioID) = 0;
    virtual void stopAll() = 0;
    virtual float getDuration(int audioID) = 0;
    virtual float getCurrentTime(int audioID) = 0;
    virtual bool setCurrentTime(int audioID, float time) = 0;
    virtual void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback) = 0;
    virtual void preload(const std::string& filePath, const std::function<void(bool)>& callback) = 0;
    virtual void uncache(const std::string& filePath) = 0;
    virtual void uncacheAll() = 0;
};

} // namespace kite::experimental
