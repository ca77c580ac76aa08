#include "kite/audio/openal/CDAudioPlayer.h"

#include "kite/audio/AudioDecoder.h"
#include "kite/audio/openal/CDOpenALSupport.h"
#include "kite/base/Log.h"

#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kite {

namespace {

// A finite loop count is queued as copies of the buffer, up to this many.
constexpr long kMaxQueuedPlays = 64;

// The refill thread works in the player's context whatever context the main
// thread makes current, where the OpenAL has thread contexts.
PFNALCSETTHREADCONTEXTPROC threadContextSetter()
{
    static PFNALCSETTHREADCONTEXTPROC proc = alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")
        ? reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"))
        : nullptr;
    return proc;
}

} // namespace

// A streamed file's decoder, its buffers and what they hold. Every
// field, and every OpenAL call on the source, is under `mutex`: the refill
// thread and the main thread both queue and unqueue.
struct CDAudioPlayer::Stream
{
    struct Queued
    {
        ALuint buffer;
        uint64_t start; // the file frame the block starts at
        uint32_t frames;
    };

    experimental::AudioDecoder decoder;
    ALenum format = 0;
    ALsizei rate = 0;
    uint32_t channels = 0;
    uint32_t blockFrames = 0;
    ALuint buffers[kQueuedBlocks] = {};
    std::vector<int16_t> block;
    std::deque<Queued> queued; // in queue order, played ones until unqueued
    uint64_t nextFrame = 0; // the decoder's position
    long playsLeft = 0; // further passes after this one; -1 forever
    bool ended = false; // the last block is queued
    bool playing = false;
    bool paused = false;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopThread = false;
    std::thread thread;

    // Decodes the next block into `buffer` and queues it; false at the end.
    bool queueNext(ALuint source, ALuint buffer)
    {
        if (ended) {
            return false;
        }
        uint32_t got = decoder.read(block.data(), blockFrames);
        if (got == 0 && playsLeft != 0) {
            if (playsLeft > 0) {
                --playsLeft;
            }
            decoder.seek(0);
            nextFrame = 0;
            got = decoder.read(block.data(), blockFrames);
        }
        if (got == 0) {
            ended = true;
            return false;
        }
        alBufferData(buffer, format, block.data(), ALsizei(got * 2 * channels), rate);
        alSourceQueueBuffers(source, 1, &buffer);
        queued.push_back({buffer, nextFrame, got});
        nextFrame += got;
        return true;
    }

    // Empties the queue and fills all buffers from `frame` on. The source is
    // left initial, where newly queued buffers count as not yet played.
    void restart(ALuint source, uint64_t frame, long loops)
    {
        alSourceRewind(source);
        alSourcei(source, AL_BUFFER, 0);
        queued.clear();
        ended = false;
        playsLeft = loops;
        decoder.seek(frame);
        nextFrame = std::min(frame, decoder.frames());
        for (ALuint buffer : buffers) {
            if (!queueNext(source, buffer)) {
                break;
            }
        }
    }

    // Gives each played buffer the next block. A source that ran dry before
    // the end is filled anew and started again.
    void refill(ALuint source)
    {
        ALint state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) {
            if (!ended) {
                restart(source, nextFrame, playsLeft);
                if (!queued.empty()) {
                    alSourcePlay(source);
                }
            }
            return;
        }
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        size_t refilled = 0;
        for (; processed > 0 && !queued.empty(); --processed) {
            if (requeuePlayed(source)) {
                ++refilled;
            }
        }
        if (refilled == 0) {
            return;
        }
        // The source may have run dry while this round went on. Then it has
        // played every block queued before the round and none of the round's,
        // which a stopped source counts as processed too: the played ones
        // take the next blocks and the source plays on from the round's.
        ALint now = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &now);
        if (now != AL_STOPPED) {
            return;
        }
        for (size_t played = queued.size() - std::min(refilled, queued.size()); played > 0; --played) {
            requeuePlayed(source);
        }
        if (!queued.empty()) {
            alSourcePlay(source);
        }
    }

    // Takes the oldest queued buffer off the source and queues the next block
    // in it; false at the end.
    bool requeuePlayed(ALuint source)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        queued.pop_front();
        return queueNext(source, buffer);
    }

    // The file frame the source is at.
    uint64_t position(ALuint source) const
    {
        ALint state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) {
            return nextFrame; // all that was queued has played
        }
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        uint64_t left = offset > 0 ? uint64_t(offset) : 0;
        for (const Queued& q : queued) {
            if (left < q.frames) {
                return q.start + left;
            }
            left -= q.frames;
        }
        return nextFrame;
    }
};

std::unique_ptr<CDAudioPlayer> CDAudioPlayer::createWithContentsOfFile(const std::string& path)
{
    ALCcontext* context = alcGetCurrentContext();
    if (!context || path.empty()) {
        return nullptr;
    }
    auto stream = std::make_unique<Stream>();
    if (!stream->decoder.open(path) || stream->decoder.channels() > 2) {
        kite::log("CDLongAudioSource: cannot play %s", path.c_str());
        return nullptr;
    }
    const uint32_t channels = stream->decoder.channels();
    const bool small = stream->decoder.frames() <= uint64_t(kStreamingThreshold) / (2 * channels);

    std::unique_ptr<CDAudioPlayer> player(new CDAudioPlayer());
    player->_context = context;
    alGetError();
    alGenSources(1, &player->_source);
    alSourcei(player->_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(player->_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    if (small) {
        stream.reset();
        int32_t size = 0;
        int32_t format = 0;
        int32_t rate = 0;
        void* data = CDloadCafAudioData(path, &size, &format, &rate);
        if (!data) {
            kite::log("CDLongAudioSource: cannot play %s", path.c_str());
            return nullptr;
        }
        alGenBuffers(1, &player->_buffer);
        alBufferData(player->_buffer, format, data, size, rate);
        free(data);
        int frameBytes = format == kCDFormatStereo16 ? 4 : 2;
        player->_duration = rate > 0 ? double(size) / (frameBytes * double(rate)) : 0.0;
    } else {
        Stream& s = *stream;
        s.channels = channels;
        s.rate = ALsizei(s.decoder.sampleRate());
        s.format = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        s.blockFrames = std::max(1u, uint32_t(s.decoder.sampleRate() * kBlockSeconds));
        s.block.resize(size_t(s.blockFrames) * channels);
        alGenBuffers(kQueuedBlocks, s.buffers);
        player->_duration = double(s.decoder.frames()) / s.decoder.sampleRate();
        player->_stream = std::move(stream);
    }
    if (alGetError() != AL_NO_ERROR) {
        kite::log("CDLongAudioSource: OpenAL refused %s", path.c_str());
        return nullptr;
    }
    return player;
}

CDAudioPlayer::~CDAudioPlayer()
{
    if (_stream && _stream->thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(_stream->mutex);
            _stream->stopThread = true;
        }
        _stream->wake.notify_all();
        _stream->thread.join();
    }
    // Its names belong to its context; another context's objects are not ours.
    if (alcGetCurrentContext() != _context) {
        return;
    }
    if (_source) {
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
    }
    if (_buffer) {
        alDeleteBuffers(1, &_buffer);
    }
    if (_stream) {
        alDeleteBuffers(kQueuedBlocks, _stream->buffers);
    }
    alGetError();
}

ALint CDAudioPlayer::state() const
{
    ALint value = AL_INITIAL;
    alGetSourcei(_source, AL_SOURCE_STATE, &value);
    return value;
}

bool CDAudioPlayer::play()
{
    if (_stream) {
        Stream& s = *_stream;
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.playing) {
            return true;
        }
        alGetError();
        s.playing = true;
        if (s.paused) {
            s.paused = false;
            s.refill(_source);
        } else {
            s.restart(_source, uint64_t(_startOffset * s.rate), _numberOfLoops);
        }
        alSourcef(_source, AL_GAIN, _volume);
        // A stopped source here has played its last block: the update ends it.
        ALint current = state();
        if ((current == AL_INITIAL || current == AL_PAUSED) && !s.queued.empty()) {
            alSourcePlay(_source);
        }
        _playing = alGetError() == AL_NO_ERROR;
        s.playing = _playing;
        if (_playing && !s.thread.joinable()) {
            s.thread = std::thread([this]() {
                PFNALCSETTHREADCONTEXTPROC setContext = threadContextSetter();
                if (setContext) {
                    setContext(_context);
                }
                Stream& stream = *_stream;
                std::unique_lock<std::mutex> wait(stream.mutex);
                while (!stream.stopThread) {
                    if (stream.playing) {
                        stream.refill(_source);
                    }
                    stream.wake.wait_for(wait, std::chrono::milliseconds(kRefillWaitMs));
                }
                if (setContext) {
                    setContext(nullptr);
                }
            });
        }
        return _playing;
    }
    ALint current = state();
    if (current == AL_PLAYING) {
        return true;
    }
    alGetError();
    if (current != AL_PAUSED) {
        alSourcei(_source, AL_BUFFER, 0);
        if (_numberOfLoops < 0) {
            alSourcei(_source, AL_LOOPING, AL_TRUE);
            alSourcei(_source, AL_BUFFER, ALint(_buffer));
        } else {
            alSourcei(_source, AL_LOOPING, AL_FALSE);
            std::vector<ALuint> copies(size_t(std::min(_numberOfLoops + 1, kMaxQueuedPlays)), _buffer);
            alSourceQueueBuffers(_source, ALsizei(copies.size()), copies.data());
        }
        alSourcef(_source, AL_SEC_OFFSET, float(_startOffset));
    }
    alSourcef(_source, AL_GAIN, _volume);
    alSourcePlay(_source);
    _playing = alGetError() == AL_NO_ERROR;
    return _playing;
}

void CDAudioPlayer::pause()
{
    if (_stream) {
        std::lock_guard<std::mutex> lock(_stream->mutex);
        if (_stream->playing) {
            alSourcePause(_source);
            _stream->playing = false;
            _stream->paused = true;
        }
    } else {
        alSourcePause(_source);
    }
    _playing = false;
}

void CDAudioPlayer::stop()
{
    _startOffset = currentTime();
    if (_stream) {
        std::lock_guard<std::mutex> lock(_stream->mutex);
        alSourceStop(_source);
        _stream->playing = false;
        _stream->paused = false;
    } else {
        alSourceStop(_source);
    }
    _playing = false;
}

bool CDAudioPlayer::isPlaying() const
{
    if (_stream) {
        // Still playing while a source that ran dry waits for its refill.
        std::lock_guard<std::mutex> lock(_stream->mutex);
        return _stream->playing && !(_stream->ended && state() != AL_PLAYING);
    }
    return state() == AL_PLAYING;
}

void CDAudioPlayer::setVolume(float volume)
{
    _volume = volume;
    alSourcef(_source, AL_GAIN, volume);
}

void CDAudioPlayer::setNumberOfLoops(long loops)
{
    _numberOfLoops = loops;
    if (_stream) {
        // A playing stream takes it from the current pass on.
        std::lock_guard<std::mutex> lock(_stream->mutex);
        _stream->playsLeft = loops;
    }
}

double CDAudioPlayer::currentTime() const
{
    if (_stream) {
        std::lock_guard<std::mutex> lock(_stream->mutex);
        if (!_stream->playing && !_stream->paused) {
            return _startOffset;
        }
        return std::min(double(_stream->position(_source)) / _stream->rate, _duration);
    }
    ALint current = state();
    if (current == AL_PLAYING || current == AL_PAUSED) {
        ALfloat offset = 0;
        alGetSourcef(_source, AL_SEC_OFFSET, &offset);
        return _duration > 0 ? std::fmod(double(offset), _duration) : 0.0;
    }
    return _startOffset;
}

void CDAudioPlayer::setCurrentTime(double seconds)
{
    seconds = std::max(0.0, std::min(seconds, _duration));
    if (_stream) {
        Stream& s = *_stream;
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.playing && !s.paused) {
            _startOffset = seconds;
            return;
        }
        s.restart(_source, uint64_t(seconds * s.rate), s.playsLeft);
        if (s.playing && !s.queued.empty()) {
            alSourcePlay(_source);
        }
        alGetError();
        return;
    }
    ALint current = state();
    if (current == AL_PLAYING || current == AL_PAUSED) {
        alSourcef(_source, AL_SEC_OFFSET, float(seconds));
        alGetError();
    } else {
        _startOffset = seconds;
    }
}

bool CDAudioPlayer::finishedStreaming()
{
    std::lock_guard<std::mutex> lock(_stream->mutex);
    ALint current = state();
    if (!_stream->playing || !_stream->ended || current == AL_PLAYING || current == AL_PAUSED) {
        return false;
    }
    _stream->playing = false;
    return true;
}

void CDAudioPlayer::update()
{
    if (!_playing) {
        return;
    }
    if (_stream ? finishedStreaming() : state() == AL_STOPPED) {
        _playing = false;
        _startOffset = 0;
        if (_delegate) {
            _delegate->audioPlayerDidFinishPlaying(this, true);
        }
    }
}

} // namespace kite
