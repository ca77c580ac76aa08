#pragma once
// Plays one sound file on an OpenAL source of its own, in the OpenAL context
// current when it was made: the long audio sources' player. A file of at most
// 1 MiB of 16-bit PCM is decoded whole into one buffer; a longer one streams:
// a second of 0.1-second blocks is queued at the start and a thread of the
// player's own decodes the next block into each buffer the source has played,
// so that a mixer taking a long stretch at once on a busy machine does not
// run it dry, and the memory stays that second whatever the length. A file
// it cannot read makes no player.
#include "kite/audio/openal/AudioCache.h"
#include "kite/audio/openal/AudioPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <memory>
#include <string>

namespace kite {

class CDAudioPlayer;

class CDAudioPlayerDelegate
{
public:
    virtual ~CDAudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(CDAudioPlayer* player, bool successfully) = 0;
    virtual void audioPlayerBeginInterruption(CDAudioPlayer* player) = 0;
    virtual void audioPlayerEndInterruption(CDAudioPlayer* player) = 0;
};

class CDAudioPlayer
{
public:
    // The id-based engine's thresholds for static against streamed sounds.
    static constexpr int32_t kStreamingThreshold = experimental::AudioCache::kStreamingThreshold;
    static constexpr float kBlockSeconds = experimental::AudioCache::kBlockSeconds;
    static constexpr int kQueuedBlocks = experimental::AudioPlayer::kQueuedBlocks;
    static constexpr int kRefillWaitMs = experimental::AudioPlayer::kRefillWaitMs;

    // Null when the file does not decode, has more than 2 channels, or no
    // OpenAL context is current.
    static std::unique_ptr<CDAudioPlayer> createWithContentsOfFile(const std::string& path);
    ~CDAudioPlayer();

    bool prepareToPlay() { return true; }
    // Starts, or goes on from where pause or stop left it.
    bool play();
    void pause();
    // Halts and keeps the position, as the platform's player does.
    void stop();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    // -1 loops forever; n plays n + 1 times.
    long numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(long loops);
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const { return _duration; }

    CDAudioPlayerDelegate* delegate() const { return _delegate; }
    void setDelegate(CDAudioPlayerDelegate* delegate) { _delegate = delegate; }

    // Tells the delegate when playing has come to its end. Called once a frame.
    void update();

    // For tests: whether the file streams, and the source it plays on.
    bool streamed() const { return _stream != nullptr; }
    ALuint source() const { return _source; }

private:
    struct Stream;

    CDAudioPlayer() = default;
    CDAudioPlayer(const CDAudioPlayer&) = delete;
    CDAudioPlayer& operator=(const CDAudioPlayer&) = delete;

    ALint state() const;
    // True once, when a stream has played its last block.
    bool finishedStreaming();

    ALCcontext* _context = nullptr;
    ALuint _buffer = 0;
    ALuint _source = 0;
    float _volume = 1.0f;
    long _numberOfLoops = 0;
    double _duration = 0;
    double _startOffset = 0;
    bool _playing = false;
    CDAudioPlayerDelegate* _delegate = nullptr;
    std::unique_ptr<Stream> _stream;
};

} // namespace kite
