#pragma once
// Plays one audio id on one OpenAL source from a cache: a static cache's
// buffer directly, a streamed cache's first blocks and then the rest of the
// file, which a thread of the player's own decodes into cycled buffers. The
// stream keeps a second queued from its start, so that a mixer that takes a
// long stretch at once on a busy machine does not run it dry; one that still
// does is refilled and started again from what it has not played.
#include "kite/audio/AudioDecoder.h"

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kite::experimental {

class AudioCache;

class AudioPlayer
{
public:
    static constexpr int kRefillWaitMs = 75;
    // The blocks a stream keeps queued: the cache's first ones, then the
    // next ones, decoded as it starts.
    static constexpr int kQueuedBlocks = 10;

    AudioPlayer(ALuint source, bool loop, float volume);
    // Ends the streaming thread and gives the source back empty.
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // False when the cache is not ready or OpenAL refuses to start.
    bool play2d(const std::shared_ptr<AudioCache>& cache);

    // A streaming player's refills (on its own thread), from offsetFrame on.
    void rotateBufferThread(int offsetFrame);

    // Streaming players only: false once the streaming thread has ended.
    bool setLoop(bool loop);
    // Also false for a negative time or one not below the duration.
    bool setTime(float time);

    ALuint source() const { return _source; }
    bool started() const { return _started; }
    bool streaming() const { return _streaming; }
    bool looping() const { return _looping.load(); }
    void storeLoop(bool loop) { _looping = loop; }
    float gain() const { return _gain; }
    void setGain(float gain) { _gain = gain; }
    float position() const { return _position.load(); }
    AudioCache* cache() const { return _cache.get(); }
    bool refillEnded() const { return _refillEnded.load(); }

    std::function<void(int, const std::string&)> _onFinish;

private:
    // Takes buffers off the head of the queue; each played one moves the
    // tracked time on by a block.
    void takeOff(ALint count, bool played);
    // Decodes the next blocks into the spare buffers and queues them; at the
    // end of a file that does not loop, sets _stopRefill instead.
    void fillSpare();

    std::shared_ptr<AudioCache> _cache;
    float _gain = 0;
    std::atomic<bool> _looping {false};
    bool _started = false;
    ALuint _source = 0;
    std::atomic<float> _position {0};
    bool _streaming = false;
    ALuint _streamBufferIds[kQueuedBlocks] = {};
    std::thread _refillThread;
    std::condition_variable _refillWake;
    std::mutex _refillMutex;
    std::atomic<bool> _stopRefill {false};
    std::atomic<bool> _refillEnded {false};
    std::atomic<bool> _seekPending {false};
    // The stream's file and what it decodes into: play2d's until it starts
    // the streaming thread, the thread's after.
    AudioDecoder _file;
    bool _fileOpen = false;
    std::vector<int16_t> _block;
    // The buffers off the source, waiting for a block.
    std::vector<ALuint> _spare;
    // A stopped source counts every queued buffer as processed, also the
    // ones queued after it ran dry, which have not played: this counts
    // those, at the end of the queue, so that they are neither refilled over
    // nor played twice.
    ALint _unplayed = 0;
};

} // namespace kite::experimental
