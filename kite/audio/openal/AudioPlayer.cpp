#include "kite/audio/openal/AudioPlayer.h"

#include "kite/audio/openal/AudioCache.h"
#include "kite/audio/AudioDecoder.h"

#include <cstdio>
#include <iterator>
#include <vector>

namespace kite::experimental {

namespace {

const char* const kPlay2d = "bool kite::experimental::AudioPlayer::play2d(kite::experimental::AudioCache *)";
const char* const kRotate = "void kite::experimental::AudioPlayer::rotateBufferThread(int)";

ALint sourceInt(ALuint source, ALenum name)
{
    ALint value = 0;
    alGetSourcei(source, name, &value);
    return value;
}

} // namespace

AudioPlayer::AudioPlayer(ALuint source, bool loop, float volume)
    : _gain(volume)
    , _looping(loop)
    , _source(source)
{
}

AudioPlayer::~AudioPlayer()
{
    _stopRefill = true;
    if (_refillThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(_refillMutex);
        }
        _refillWake.notify_all();
        _refillThread.join();
    }
    if (_streaming) {
        // The thread is gone: nothing queues any more, so the buffers come off
        // the source and can be deleted.
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteBuffers(kQueuedBlocks, _streamBufferIds);
    }
}

bool AudioPlayer::play2d(const std::shared_ptr<AudioCache>& cache)
{
    if (!cache || !cache->isReady()) {
        return false;
    }
    _cache = cache;
    alSourcei(_source, AL_BUFFER, 0);
    alSourcef(_source, AL_PITCH, 1.0f);
    alSourcef(_source, AL_GAIN, _gain);
    if (cache->isStreamed()) {
        _streaming = true;
        alGetError();
        alGenBuffers(kQueuedBlocks, _streamBufferIds);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            printf("%s:alGenBuffers error code:%x", kPlay2d, error);
            _streaming = false;
            return false;
        }
        alSourcei(_source, AL_LOOPING, AL_FALSE);
        // The cache's blocks first; the thread queues the rest as it starts.
        for (int i = 0; i < AudioCache::kStreamBufferCount; ++i) {
            alBufferData(_streamBufferIds[i], cache->alFormat(), cache->streamBuffer(i), cache->streamBufferSize(i),
                         cache->sampleRate());
        }
        alSourceQueueBuffers(_source, AudioCache::kStreamBufferCount, _streamBufferIds);
        // Started after the queue is in place: the thread only touches the
        // source once it plays.
        _refillThread = std::thread(&AudioPlayer::rotateBufferThread, this, int(3 * cache->streamFrames() + 1));
    } else {
        alSourcei(_source, AL_LOOPING, _looping ? AL_TRUE : AL_FALSE);
        alSourcei(_source, AL_BUFFER, ALint(cache->alBuffer()));
    }
    alSourcePlay(_source);
    _started = true;
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf("%s:alSourcePlay error code:%x\n", kPlay2d, error);
        return false;
    }
    return true;
}

void AudioPlayer::rotateBufferThread(int offsetFrame)
{
    AudioCache& cache = *_cache;
    const uint32_t blockFrames = cache.streamFrames();
    const float duration = cache.duration();
    std::vector<int16_t> block(size_t(cache.streamBytes()) / 2 + 1);
    AudioDecoder file;
    if (!file.open(cache.fullPath())) {
        printf("%s: ExtAudioFileOpenURL FAILED, Error = %ld\n", kRotate, -1L);
        _refillEnded = true;
        return;
    }
    if (offsetFrame != 0) {
        file.seek(uint64_t(offsetFrame));
    }
    // The buffers off the source, waiting for a block: at first those past
    // the cache's blocks.
    std::vector<ALuint> spare(std::begin(_streamBufferIds) + AudioCache::kStreamBufferCount,
                              std::end(_streamBufferIds));
    // A stopped source counts every queued buffer as processed, also the
    // ones queued after it ran dry, which have not played: `unplayed` counts
    // those, at the end of the queue, so that they are neither refilled over
    // nor played twice.
    ALint unplayed = 0;
    // Takes buffers off the head of the queue; each played one moves the
    // tracked time on by a block.
    auto takeOff = [&](ALint count, bool played) {
        for (; count > 0; --count) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(_source, 1, &buffer);
            spare.push_back(buffer);
            if (played) {
                float position = _position.load() + AudioCache::kBlockSeconds;
                if (position > duration) {
                    position = _looping ? 0.0f : duration;
                }
                _position = position;
            }
        }
    };
    // Decodes the next blocks into the spare buffers and queues them; at the
    // end of a file that does not loop, sets _stopRefill instead.
    auto fill = [&]() {
        while (!spare.empty() && !_stopRefill) {
            uint32_t frames = file.read(block.data(), blockFrames);
            if (frames == 0) {
                if (!_looping) {
                    _stopRefill = true;
                    break;
                }
                file.seek(0);
                frames = file.read(block.data(), blockFrames);
            }
            ALuint buffer = spare.back();
            spare.pop_back();
            alBufferData(buffer, cache.alFormat(), block.data(), ALsizei(frames * uint32_t(cache.frameBytes())),
                         cache.sampleRate());
            alSourceQueueBuffers(_source, 1, &buffer);
            if (sourceInt(_source, AL_SOURCE_STATE) == AL_STOPPED) {
                ++unplayed;
            }
        }
    };
    while (!_stopRefill) {
        const ALint state = sourceInt(_source, AL_SOURCE_STATE);
        if (state == AL_PLAYING || state == AL_STOPPED) {
            if (_seekPending.exchange(false)) {
                // The new place is heard at once: what was queued goes unheard.
                alSourceStop(_source);
                takeOff(sourceInt(_source, AL_BUFFERS_QUEUED), false);
                unplayed = 0;
                file.seek(uint64_t(_position.load() * float(cache.sampleRate())));
            } else if (state == AL_STOPPED) {
                takeOff(sourceInt(_source, AL_BUFFERS_QUEUED) - unplayed, true);
            } else {
                takeOff(sourceInt(_source, AL_BUFFERS_PROCESSED), true);
            }
            fill();
            // A stopped source whose stream goes on has run dry (the mixer
            // took the queue faster than this thread refilled it), before
            // this round or during it: what played leaves the queue, the
            // freed buffers take the next blocks and the source plays on.
            if (sourceInt(_source, AL_SOURCE_STATE) == AL_STOPPED) {
                takeOff(sourceInt(_source, AL_BUFFERS_QUEUED) - unplayed, true);
                fill();
                if (sourceInt(_source, AL_BUFFERS_QUEUED) > 0) {
                    alSourcePlay(_source);
                }
                unplayed = 0;
            }
        }
        if (_stopRefill) {
            break;
        }
        std::unique_lock<std::mutex> lock(_refillMutex);
        _refillWake.wait_for(lock, std::chrono::milliseconds(kRefillWaitMs), [this] { return _stopRefill.load(); });
    }
    _refillEnded = true;
}

bool AudioPlayer::setLoop(bool loop)
{
    if (_refillEnded) {
        return false;
    }
    _looping = loop;
    return true;
}

bool AudioPlayer::setTime(float time)
{
    if (_refillEnded || !_cache || time < 0.0f || time >= _cache->duration()) {
        return false;
    }
    _position = time;
    _seekPending = true;
    return true;
}

} // namespace kite::experimental
