/*
 * Streams 16-bit stereo pieces through one OpenAL source and derives a media clock from what that
 * source has consumed. Pieces enter through queueSamples, which records them in _queued in the
 * same order as the source's own queue; reclaim later takes finished buffers off both and moves
 * them to _spare for reuse. wantsMore, play and clock reclaim first, so their answers rest on the
 * two queues staying in step. Queuing starts nothing: play must be called, and called again once
 * the source has run dry.
 */
#include "kite/platform/linux/VideoSoundOutput.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

namespace kite {

namespace {

// Makes the player's context current for a scope, then puts back the one
// that was (the engine's, or none).
class VideoSoundContextScope
{
public:
    explicit VideoSoundContextScope(ALCcontext* context)
        : _previous(alcGetCurrentContext())
    {
        if (_previous != context)
            alcMakeContextCurrent(context);
    }
    ~VideoSoundContextScope()
    {
        // Asks for the current context afresh, since the scope's body may have changed it, as
        // open() does when it gets no source.
        if (alcGetCurrentContext() != _previous)
            alcMakeContextCurrent(_previous);
    }

private:
    ALCcontext* _previous;
};

} // namespace

std::unique_ptr<VideoSoundOutput> VideoSoundOutput::open()
{
    const char* setting = std::getenv("KITE_AUDIO_DEVICE");
    if (setting && std::strcmp(setting, "null") == 0)
        return nullptr;
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device)
        return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    ALuint source = 0;
    {
        VideoSoundContextScope scope(context);
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            // A context must not be current when it is destroyed; the scope then puts the previous
            // one back on return.
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
            alcCloseDevice(device);
            return nullptr;
        }
    }
    return std::unique_ptr<VideoSoundOutput>(new VideoSoundOutput(device, context, source));
}

VideoSoundOutput::VideoSoundOutput(ALCdevice* device, ALCcontext* context, unsigned source)
    : _device(device)
    , _context(context)
    , _source(source)
{
}

VideoSoundOutput::~VideoSoundOutput()
{
    {
        VideoSoundContextScope scope(_context);
        alSourceStop(_source);
        // Detaches the queue from the source, as OpenAL refuses to delete a buffer still attached
        // to one.
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
        for (const Queued& queued : _queued)
            alDeleteBuffers(1, &queued.buffer);
        for (unsigned buffer : _spare)
            alDeleteBuffers(1, &buffer);
    }
    // The scope leaves our context current if it already was on entry, so it is released here
    // before being destroyed.
    if (alcGetCurrentContext() == _context)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(_context);
    alcCloseDevice(_device);
}

void VideoSoundOutput::reclaim()
{
    ALint state = AL_INITIAL;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    ALint processed = 0;
    if (state == AL_STOPPED) {
        ALint queued = 0;
        alGetSourcei(_source, AL_BUFFERS_QUEUED, &queued);
        // A stopped source reports its whole queue as processed, so the pieces added since it
        // stopped are subtracted: with 5 queued and 2 unheard, 3 are reclaimed.
        processed = queued - _unheard;
    } else {
        alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    }
    while (processed-- > 0 && !_queued.empty()) {
        ALuint buffer = 0;
        // OpenAL hands buffers back oldest first, so this one belongs to the front record.
        alSourceUnqueueBuffers(_source, 1, &buffer);
        if (!_queued.front().silence)
            _played += _queued.front().length;
        _queuedSeconds -= _queued.front().length;
        _queued.pop_front();
        _spare.push_back(buffer);
    }
}

bool VideoSoundOutput::wantsMore()
{
    VideoSoundContextScope scope(_context);
    reclaim();
    // A piece counts in full until its buffer is finished, and the last one accepted may carry the
    // total past the limit.
    return _queuedSeconds < kQueuedSeconds;
}

void VideoSoundOutput::queue(const DecodedSound& sound)
{
    queueSamples(sound.samples.data(), sound.samples.size(), sound.time, false);
}

bool VideoSoundOutput::queueSilence(double time, double seconds)
{
    // Written this way round so that NaN is refused too.
    if (!(seconds > 0))
        return false;
    // Rounds to the nearest frame: 0.01 seconds gives 441 frames, thus 882 samples. A length under
    // half a frame gives none, which queueSamples refuses.
    const size_t frames = static_cast<size_t>((seconds < kQueuedSeconds ? seconds : kQueuedSeconds) * VideoDecoder::kSoundRate + 0.5);
    const std::vector<int16_t> silence(frames * 2, 0);
    return queueSamples(silence.data(), silence.size(), time, true);
}

bool VideoSoundOutput::queuedUntil(double& time) const
{
    time = _queuedEnd;
    return _queuedAny;
}

bool VideoSoundOutput::queueSamples(const int16_t* samples, size_t count, double time, bool silence)
{
    if (count < 2)
        return false;
    VideoSoundContextScope scope(_context);
    ALuint buffer = 0;
    if (!_spare.empty()) {
        buffer = _spare.front();
        _spare.pop_front();
    } else {
        alGenBuffers(1, &buffer);
    }
    alGetError();
    // An odd last sample is dropped to keep whole stereo frames: 5 samples send 4, or 8 bytes.
    // OpenAL copies the data, so the caller's samples may go afterwards.
    alBufferData(buffer, AL_FORMAT_STEREO16, samples, static_cast<ALsizei>((count & ~size_t(1)) * sizeof(int16_t)),
                 VideoDecoder::kSoundRate);
    alSourceQueueBuffers(_source, 1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        _spare.push_back(buffer);
        return false;
    }
    const double length = static_cast<double>(count / 2) / VideoDecoder::kSoundRate;
    _queued.push_back(Queued {buffer, time, length, silence});
    _queuedSeconds += length;
    _queuedAny = true;
    _queuedEnd = time + length;
    ALint state = AL_INITIAL;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    // Only a stopped source needs this count; one not yet started reports nothing processed.
    if (state == AL_STOPPED)
        ++_unheard;
    return true;
}

void VideoSoundOutput::play()
{
    VideoSoundContextScope scope(_context);
    // What a source that ran dry has played leaves the queue first: played
    // again, a stopped source starts from the head.
    reclaim();
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    // Playing a source that already plays would restart it from the head of its queue.
    if (state != AL_PLAYING && !_queued.empty()) {
        alSourcePlay(_source);
        _unheard = 0;
    }
}

void VideoSoundOutput::pause()
{
    VideoSoundContextScope scope(_context);
    alSourcePause(_source);
}

void VideoSoundOutput::reset()
{
    VideoSoundContextScope scope(_context);
    alSourceStop(_source);
    // A stopped source has processed all it held; none of it counts as heard.
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_source, 1, &buffer);
        _spare.push_back(buffer);
    }
    _queued.clear();
    _queuedSeconds = 0;
    _unheard = 0;
    // Makes queuedUntil answer false, so the old _queuedEnd no longer matters; _played carries on
    // across resets.
    _queuedAny = false;
    alSourcei(_source, AL_BUFFER, 0);
}

bool VideoSoundOutput::clock(double& time)
{
    VideoSoundContextScope scope(_context);
    reclaim();
    if (_queued.empty())
        return false;
    ALfloat offset = 0;
    alGetSourcef(_source, AL_SEC_OFFSET, &offset);
    // The offset counts from the head of the source's queue, hence the reclaim before it: a front
    // piece at 12.0 with offset 0.25 gives 12.25.
    time = _queued.front().time + offset;
    return true;
}

} // namespace kite
