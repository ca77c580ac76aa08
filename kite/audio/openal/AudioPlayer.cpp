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
        // The cache's blocks first, then the next ones from the file, so that
        // the second is queued before the source starts: a thread that a busy
        // machine starts late finds it still playing. The thread decodes on.
        for (int i = 0; i < AudioCache::kStreamBufferCount; ++i) {
            alBufferData(_streamBufferIds[i], cache->alFormat(), cache->streamBuffer(i), cache->streamBufferSize(i),
                         cache->sampleRate());
        }
        alSourceQueueBuffers(_source, AudioCache::kStreamBufferCount, _streamBufferIds);
        _spare.assign(std::begin(_streamBufferIds) + AudioCache::kStreamBufferCount, std::end(_streamBufferIds));
        _block.resize(size_t(cache->streamBytes()) / 2 + 1);
        const int offsetFrame = int(3 * cache->streamFrames() + 1);
        if (_file.open(cache->fullPath())) {
            _fileOpen = true;
            _file.seek(uint64_t(offsetFrame));
            fillSpare();
            _unplayed = 0; // queued before the first start, not after a run dry
        }
        // Started after the queue is in place: the thread only touches the
        // source once it plays.
        _refillThread = std::thread(&AudioPlayer::rotateBufferThread, this, offsetFrame);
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

void AudioPlayer::takeOff(ALint count, bool played)
{
    for (; count > 0; --count) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_source, 1, &buffer);
        _spare.push_back(buffer);
        if (played) {
            float position = _position.load() + AudioCache::kBlockSeconds;
            if (position > _cache->duration()) {
                position = _looping ? 0.0f : _cache->duration();
            }
            _position = position;
        }
    }
}

void AudioPlayer::fillSpare()
{
    const AudioCache& cache = *_cache;
    while (!_spare.empty() && !_stopRefill) {
        uint32_t frames = _file.read(_block.data(), cache.streamFrames());
        if (frames == 0) {
            if (!_looping) {
                _stopRefill = true;
                break;
            }
            _file.seek(0);
            frames = _file.read(_block.data(), cache.streamFrames());
        }
        ALuint buffer = _spare.back();
        _spare.pop_back();
        alBufferData(buffer, cache.alFormat(), _block.data(), ALsizei(frames * uint32_t(cache.frameBytes())),
                     cache.sampleRate());
        alSourceQueueBuffers(_source, 1, &buffer);
        if (sourceInt(_source, AL_SOURCE_STATE) == AL_STOPPED) {
            ++_unplayed;
        }
    }
}

void AudioPlayer::rotateBufferThread(int offsetFrame)
{
    AudioCache& cache = *_cache;
    if (!_fileOpen) {
        if (!_file.open(cache.fullPath())) {
            printf("%s: ExtAudioFileOpenURL FAILED, Error = %ld\n", kRotate, -1L);
            _refillEnded = true;
            return;
        }
        _fileOpen = true;
        if (offsetFrame != 0) {
            _file.seek(uint64_t(offsetFrame));
        }
    }
    while (!_stopRefill) {
        const ALint state = sourceInt(_source, AL_SOURCE_STATE);
        if (state == AL_PLAYING || state == AL_STOPPED) {
            if (_seekPending.exchange(false)) {
                // The new place is heard at once: what was queued goes unheard.
                alSourceStop(_source);
                takeOff(sourceInt(_source, AL_BUFFERS_QUEUED), false);
                _unplayed = 0;
                _file.seek(uint64_t(_position.load() * float(cache.sampleRate())));
            } else if (state == AL_STOPPED) {
                takeOff(sourceInt(_source, AL_BUFFERS_QUEUED) - _unplayed, true);
            } else {
                takeOff(sourceInt(_source, AL_BUFFERS_PROCESSED), true);
            }
            fillSpare();
            // A stopped source whose stream goes on has run dry (the mixer
            // took the queue faster than this thread refilled it), before
            // this round or during it: what played leaves the queue, the
            // freed buffers take the next blocks and the source plays on.
            if (sourceInt(_source, AL_SOURCE_STATE) == AL_STOPPED) {
                takeOff(sourceInt(_source, AL_BUFFERS_QUEUED) - _unplayed, true);
                fillSpare();
                if (sourceInt(_source, AL_BUFFERS_QUEUED) > 0) {
                    alSourcePlay(_source);
                }
                _unplayed = 0;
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
