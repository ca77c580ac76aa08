#pragma once
// Runs a VideoDecoder on a thread of its own, a few pictures and a second of
// sound ahead of the clock: at most kMaxPictures pictures and kMaxSound
// seconds of sound wait in its queues, whatever the length of the source.
// Where the container puts the sound after its pictures (Ogg, a second
// later), the sound is read on ahead, the pictures' packets on the way held
// undecoded (within the decoder's bound on them). The main thread takes
// what has come due; the decoding thread never holds a picture the main
// thread shows. A source that is slow to open (a stream) is opened on the
// decoding thread too, and destroying the object interrupts an open or a
// read that waits on the network.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kite/platform/linux/VideoDecoder.h"

namespace kite {

class VideoDecodeThread
{
public:
    static constexpr size_t kMaxPictures = 4;
    static constexpr double kMaxSound = 2.0;
    // The sound read ahead while it is less: as much as a sound output
    // queues, so an output that ran low in a long frame fills up at once.
    static constexpr double kSoundAhead = 1.0;

    // Opens decoder's source; false with the error set when it cannot.
    typedef std::function<bool(VideoDecoder& decoder, std::string& error)> Opener;

    // A decoder whose source is open.
    explicit VideoDecodeThread(std::unique_ptr<VideoDecoder> decoder);
    // A decoder opened by open on the decoding thread before it decodes.
    VideoDecodeThread(std::unique_ptr<VideoDecoder> decoder, Opener open);
    ~VideoDecodeThread();
    VideoDecodeThread(const VideoDecodeThread&) = delete;
    VideoDecodeThread& operator=(const VideoDecodeThread&) = delete;

    // Drops what is queued and decodes on from the picture showing at seconds.
    void seek(double seconds);
    // Waits until a picture after time is queued, the source ended or failed,
    // at most limit.
    void waitBeyond(double time, std::chrono::milliseconds limit);
    // The latest queued picture due at time (earlier due ones are dropped).
    bool takeDuePicture(double time, DecodedPicture& picture);
    // The time of the first queued picture; false while none is queued.
    bool firstPictureTime(double& time) const;
    // Drops the sound before time, what is queued and what is decoded later,
    // until the next seek: the clock starts there.
    void startSoundAt(double time);
    // Drops the sound due at time; returns its length in seconds.
    double takeDueSound(double time);
    // The next piece of sound, due or not, for a device that plays ahead.
    bool takeSound(DecodedSound& sound);
    // The time of the next piece takeSound gives; false while none is queued.
    bool nextSoundTime(double& time) const;
    bool hasQueuedSound() const;
    // The source's end was read and every picture taken.
    bool finished() const;
    // True, with error set, once the source could not be opened or read on.
    bool failed(std::string& error) const;
    // The source is open (sound and size known); false while it opens and
    // when it could not be opened.
    bool isOpen() const;
    // The open source has a sound track the decoder reads.
    bool hasSound() const;
    size_t queuedPictures() const;

private:
    void run(const Opener& open);
    bool pictureBeyond(double time) const;
    // The decoding thread reads on for sound; the lock is held.
    bool wantsSoundAhead() const;
    // The pictures queued and the one held at a seek's target, which takes
    // its place in the queue's bound; the lock is held.
    size_t picturesInHand() const;
    // Queues the picture held at a seek's target, if one is held; the lock
    // is held.
    void queueTargetPicture(DecodedPicture& picture);

    std::unique_ptr<VideoDecoder> _decoder;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<DecodedPicture> _pictures;
    std::deque<DecodedSound> _sounds;
    double _queuedSound = 0;
    // Sound before this is dropped (startSoundAt); none is before a seek.
    double _soundFrom;
    bool _open = false;
    bool _hasSound = false;
    bool _ended = false;
    bool _failed = false;
    std::string _error;
    bool _quit = false;
    bool _seekAsked = false;
    // The decoding thread holds the latest picture at or before a seek's
    // target, not yet queued.
    bool _holdsTarget = false;
    double _seekTarget = 0;
    // Counts the seeks asked; what was decoded before the latest is dropped.
    unsigned _seekCount = 0;
    std::thread _thread;
};

} // namespace kite
