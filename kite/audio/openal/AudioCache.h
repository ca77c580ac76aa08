#pragma once
// One sound file decoded to 16-bit PCM for the id-based audio engine. A file
// of at most 1 MiB of PCM becomes one static OpenAL buffer; a larger one keeps
// only its first three 0.1-second blocks, and each player streams the rest.
// The decoding runs once, on a pool thread; ready callbacks learn its outcome.
#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kite::experimental {

class AudioCache
{
public:
    static constexpr int32_t kStreamingThreshold = 1048576;
    static constexpr float kBlockSeconds = 0.1f;
    static constexpr int kStreamBufferCount = 3;

    AudioCache() = default;
    // Stops the decoding, waits for a running one to end, and keeps one not
    // yet started from ever touching this object.
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    void setFullPath(const std::string& path) { _fullPath = path; }
    const std::string& fullPath() const { return _fullPath; }

    // The decoding; the pool runs it through `decodingTask`.
    void readDataTask();
    // A task that runs readDataTask unless this cache is gone by then.
    std::function<void()> decodingTask();

    // Runs the callback at once when the decoding has ended or made the cache
    // playable, else keeps it for invokingCallbacks. Each runs exactly once.
    void addCallbacks(const std::function<void()>& callback);
    void invokingCallbacks();

    // Read once a ready callback has run.
    bool isReady() const { return _ready.load(); }
    bool isStreamed() const { return _streamFrames != 0; }
    int32_t pcmSize() const { return _pcmSize; }
    ALenum alFormat() const { return _alFormat; }
    int32_t sampleRate() const { return _sampleRateHz; }
    float duration() const { return _durationSeconds; }
    int32_t frameBytes() const { return _frameBytes; }
    ALuint alBuffer() const { return _alBuffer; }
    int64_t decodedBytes() const { return _decodedBytes.load(); }
    uint32_t streamFrames() const { return _streamFrames; }
    uint32_t streamBytes() const { return _streamBytes; }
    const char* streamBuffer(int i) const { return _streamBuffers[i]; }
    int32_t streamBufferSize(int i) const { return _streamBufferSizes[i]; }

private:
    // Held for the whole decoding; a destroyed cache clears `cache` under it.
    struct DecodeTicket
    {
        std::mutex mutex;
        AudioCache* cache = nullptr;
    };

    bool decode();

    int32_t _pcmSize = 0;
    ALenum _alFormat = 0;
    int32_t _sampleRateHz = 0;
    float _durationSeconds = 0;
    int32_t _frameBytes = 0;
    ALuint _alBuffer = 0;
    char* _pcm = nullptr;
    std::atomic<int64_t> _decodedBytes {0};
    char* _streamBuffers[kStreamBufferCount] = {};
    int32_t _streamBufferSizes[kStreamBufferCount] = {};
    uint32_t _streamFrames = 0;
    uint32_t _streamBytes = 0;
    std::atomic<bool> _ready {false};
    bool _decodeEnded = false; // under _readyCallbackMutex
    std::mutex _readyCallbackMutex;
    std::vector<std::function<void()>> _readyCallbacks;
    std::atomic<bool> _abandon {false};
    std::string _fullPath;
    std::shared_ptr<DecodeTicket> _ticket;
};

} // namespace kite::experimental
