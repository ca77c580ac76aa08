#pragma once
// The sound work behind AudioEngine: its own OpenAL device and context with
// 32 sources, one cache per file path, one player per audio id, a pool of
// decoding threads, and a 0.05-second update on the main scheduler that
// finishes the ids whose sound ended or failed. Decodings finishing on a pool
// thread hand their result to the main thread; nothing here runs on a pool
// thread but the decoding itself.
#include "kite/audio/AudioEngineBackend.h"
#include "kite/audio/openal/AudioCache.h"
#include "kite/audio/openal/AudioPlayer.h"
#include "kite/base/Ref.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kite::experimental {

class AudioEngineThreadPool;

class AudioEngineImpl : public Ref, public AudioEngineBackend
{
public:
    static constexpr int kMaxSources = 32;
    static constexpr float kUpdateInterval = 0.05f;

    AudioEngineImpl();
    ~AudioEngineImpl() override;

    bool init() override;
    int play2d(const std::string& filePath, bool loop, float volume) override;
    void setVolume(int audioID, float volume) override;
    void setLoop(int audioID, bool loop) override;
    bool pause(int audioID) override;
    bool resume(int audioID) override;
    bool stop(int audioID) override;
    void stopAll() override;
    float getDuration(int audioID) override;
    float getCurrentTime(int audioID) override;
    bool setCurrentTime(int audioID, float time) override;
    void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback) override;
    void preload(const std::string& filePath, const std::function<void(bool)>& callback) override;
    void uncache(const std::string& filePath) override;
    void uncacheAll() override;
    void update(float dt);

    // For tests: the pool, and the source an id plays on (0 without a player).
    AudioEngineThreadPool* threadPool() const { return _taskPool; }
    ALuint sourceOf(int audioID) const;

private:
    // The ready callback of a cache, on the main thread.
    void _play2d(const std::shared_ptr<AudioCache>& cache, int audioID);
    AudioPlayer* findPlayer(int audioID) const;
    // The path's cache, made when absent (its decoding not yet queued).
    std::shared_ptr<AudioCache> cacheFor(const std::string& filePath, bool* created);
    // Runs `action` on the main thread with the cache, at once when called
    // there, else posted; dropped when the engine or the cache is gone by then.
    void whenDecoded(const std::shared_ptr<AudioCache>& cache, std::function<void(const std::shared_ptr<AudioCache>&)> action);
    void releaseSource(ALuint source);

    AudioEngineThreadPool* _taskPool = nullptr;
    ALuint _sourceIds[kMaxSources] = {};
    std::unordered_map<ALuint, bool> _sourceBusy;
    std::unordered_map<std::string, std::shared_ptr<AudioCache>> _cacheByPath;
    std::unordered_map<int, std::unique_ptr<AudioPlayer>> _playerById;
    std::mutex _removalMutex;
    std::vector<std::weak_ptr<AudioCache>> _failedCaches;
    std::vector<int> _idsToFinish;
    bool _updateStopped = true;
    bool _sourcesMade = false;
    std::thread::id _mainThread;
    // Work posted to the main thread checks it: the engine may be gone by then.
    std::shared_ptr<char> _lifeToken;
};

} // namespace kite::experimental
