#pragma once
// Plays a video's sound through an OpenAL device of the video player's own,
// streamed through queued buffers (up to a second of sound), and tells the
// time of the sample being heard, which the picture follows. A source that
// ran dry before the next pieces came plays them on, none skipped. The player makes none where the
// setting KITE_AUDIO_DEVICE is "null" or no OpenAL device opens: the video
// is silent there. Main thread only; the engine's current OpenAL context is
// put back after every call.

#include <cstddef>
#include <cstdint>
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
    // How much sound may wait to be heard.
    static constexpr double kQueuedSeconds = 1.0;

    // Null where there is no device to play on.
    static std::unique_ptr<VideoSoundOutput> open();
    ~VideoSoundOutput();
    VideoSoundOutput(const VideoSoundOutput&) = delete;
    VideoSoundOutput& operator=(const VideoSoundOutput&) = delete;

    // True while less than kQueuedSeconds of sound waits to be heard.
    bool wantsMore();
    void queue(const DecodedSound& sound);
    // Queues seconds of silence (at most kQueuedSeconds) from the media
    // time given, which the clock then tells as sound would be; it counts
    // as nothing played. False when the device took none.
    bool queueSilence(double time, double seconds);
    // The media time at the end of what was queued since the last reset,
    // heard or not; false before anything was.
    bool queuedUntil(double& time) const;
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
        bool silence;
    };
    bool queueSamples(const int16_t* samples, size_t count, double time, bool silence);

    ALCdevice_struct* _device;
    ALCcontext_struct* _context;
    unsigned _source;
    std::deque<Queued> _queued;
    std::deque<unsigned> _spare;
    double _queuedSeconds = 0;
    // Pieces queued while the source stood stopped, at the end of the queue:
    // unheard, though a stopped source counts all it holds as processed.
    int _unheard = 0;
    double _played = 0;
    bool _queuedAny = false;
    double _queuedEnd = 0;
};

} // namespace kite
