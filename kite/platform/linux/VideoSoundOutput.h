#pragma once
// Plays a video's sound through an OpenAL device of the video player's own,
// streamed through a few queued buffers, and tells the time of the sample
// being heard, which the picture follows. The player makes none where the
// setting KITE_AUDIO_DEVICE is "null" or no OpenAL device opens: the video
// is silent there. Main thread only; the engine's current OpenAL context is
// put back after every call.

#include <deque>
#include <memory>

#include "kite/platform/linux/VideoDecoder.h"

// OpenAL's device and context (AL/alc.h).
struct ALCdevice_struct;
struct ALCcontext_struct;

namespace kite {

class VideoSoundOutput
{
public:
    static constexpr size_t kBuffers = 8;

    // Null where there is no device to play on.
    static std::unique_ptr<VideoSoundOutput> open();
    ~VideoSoundOutput();
    VideoSoundOutput(const VideoSoundOutput&) = delete;
    VideoSoundOutput& operator=(const VideoSoundOutput&) = delete;

    // True while fewer than kBuffers pieces wait to be heard.
    bool wantsMore();
    void queue(const DecodedSound& sound);
    // Starts or goes on playing what is queued (again after running dry).
    void play();
    void pause();
    // Drops everything queued, silent.
    void reset();
    // The media time being heard; false while nothing is queued.
    bool clock(double& time);
    // Seconds heard out to the end of their buffers.
    double played() const { return _played; }

private:
    VideoSoundOutput(ALCdevice_struct* device, ALCcontext_struct* context, unsigned source);
    void reclaim();

    struct Queued
    {
        unsigned buffer;
        double time;
        double length;
    };

    ALCdevice_struct* _device;
    ALCcontext_struct* _context;
    unsigned _source;
    std::deque<Queued> _queued;
    std::deque<unsigned> _spare;
    double _played = 0;
};

} // namespace kite
