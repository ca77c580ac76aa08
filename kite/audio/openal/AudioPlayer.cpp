#include "kite/audio/openal/AudioPlayer.h"

#include "kite/audio/openal/AudioCache.h"
#include "kite/audio/AudioDecoder.h"

#include <cstdio>
#include <vector>

namespace kite::experimental {

namespace {

const char* const kPlay2d = "bool kite::experimental::AudioPlayer::play2d(kite::experimental::AudioCache *)";
const char* const kRotate = "void kite::experimental::AudioPlayer::rotateBufferThread(int)";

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
        alDeleteBuffers(3, _streamBufferIds);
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
        alGenBuffers(3, _streamBufferIds);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            printf("%s:alGenBuffers error code:%x", kPlay2d, error);
            _streaming = false;
            return false;
        }
        alSourcei(_source, AL_LOOPING, AL_FALSE);
        for (int i = 0; i < 3; ++i) {
            alBufferData(_streamBufferIds[i], cache->alFormat(), cache->streamBuffer(i), cache->streamBufferSize(i),
                         cache->sampleRate());
        }
        alSourceQueueBuffers(_source, 3, _streamBufferIds);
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
    // A stopped source counts every queued buffer as processed, also the
    // ones queued after it ran dry, which have not played: `unplayed` counts
    // those, so they are neither refilled over nor played twice.
    ALint unplayed = 0;
    while (!_stopRefill) {
        ALint state = 0;
        alGetSourcei(_source, AL_SOURCE_STATE, &state);
        // A stopped source whose stream goes on has run dry (the mixer took
        // the queue faster than this thread refilled it): refill and play on.
        ALint refilled = 0;
        if (state == AL_PLAYING || state == AL_STOPPED) {
            ALint processed = 0;
            if (state == AL_STOPPED) {
                ALint queued = 0;
                alGetSourcei(_source, AL_BUFFERS_QUEUED, &queued);
                processed = queued - unplayed;
            } else {
                alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
            }
            for (; processed > 0 && !_stopRefill; --processed) {
                if (_seekPending.exchange(false)) {
                    file.seek(uint64_t(_position.load() * float(cache.sampleRate())));
                } else {
                    float position = _position.load() + AudioCache::kBlockSeconds;
                    if (position > duration) {
                        position = _looping ? 0.0f : duration;
                    }
                    _position = position;
                }
                uint32_t frames = file.read(block.data(), blockFrames);
                if (frames == 0) {
                    if (!_looping) {
                        _stopRefill = true;
                        break;
                    }
                    file.seek(0);
                    frames = file.read(block.data(), blockFrames);
                }
                ALuint buffer = 0;
                alSourceUnqueueBuffers(_source, 1, &buffer);
                alBufferData(buffer, cache.alFormat(), block.data(), ALsizei(frames * uint32_t(cache.frameBytes())),
                             cache.sampleRate());
                alSourceQueueBuffers(_source, 1, &buffer);
                ++refilled;
            }
            if (state == AL_PLAYING && refilled > 0) {
                // The source may have run dry while this refill went on.
                ALint now = 0;
                alGetSourcei(_source, AL_SOURCE_STATE, &now);
                if (now == AL_STOPPED) {
                    unplayed = refilled;
                    if (!_stopRefill) {
                        continue; // refill the played ones at once and play on
                    }
                    state = AL_STOPPED;
                    refilled = 0;
                }
            }
        }
        if (state == AL_STOPPED && (refilled > 0 || unplayed > 0)) {
            if (_stopRefill) {
                // The end of the stream: what has played leaves the queue,
                // the rest plays out.
                ALint queued = 0;
                alGetSourcei(_source, AL_BUFFERS_QUEUED, &queued);
                for (ALint played = queued - unplayed - refilled; played > 0; --played) {
                    ALuint buffer = 0;
                    alSourceUnqueueBuffers(_source, 1, &buffer);
                }
            }
            alSourcePlay(_source);
            unplayed = 0;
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
