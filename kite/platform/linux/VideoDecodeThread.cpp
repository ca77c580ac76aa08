/*
 * Decodes on a worker thread into two bounded queues, pictures and sound, which the caller empties
 * by the clock. run sleeps on _changed until there is room, a seek or the end of the object; the
 * take methods free room and wake it, and it wakes waitBeyond after what it queues. _mutex guards
 * the queues and flags, but opening, seeking and decoding run without it, so the caller is not
 * held up by them. A seek therefore bumps _seekCount, and run throws away a step that was under
 * way when it came.
 */
#include "kite/platform/linux/VideoDecodeThread.h"

#include <cstddef>
#include <utility>

namespace kite {

namespace {

// Times are sums of floating-point seconds, so two that should be equal may differ slightly;
// within this margin they count as equal.
constexpr double kDueSlack = 1e-6;

// samples holds two values per frame, hence the halving before the division by the rate.
double soundLength(const DecodedSound& sound)
{
    return static_cast<double>(sound.samples.size() / 2) / VideoDecoder::kSoundRate;
}

// Drops the samples of sound before time; false when none is left.
bool keepSoundFrom(DecodedSound& sound, double time)
{
    if (sound.time + soundLength(sound) <= time + kDueSlack)
        return false;
    // Trims to the nearest whole frame. A piece from 1.0 to 1.5 with time 1.2 loses 0.2 s of
    // frames and then starts at 1.2; moving its time by the frames really removed keeps time and
    // samples in step.
    if (sound.time < time) {
        size_t frames = static_cast<size_t>((time - sound.time) * VideoDecoder::kSoundRate + 0.5);
        if (frames > sound.samples.size() / 2)
            frames = sound.samples.size() / 2;
        sound.samples.erase(sound.samples.begin(), sound.samples.begin() + static_cast<std::ptrdiff_t>(frames * 2));
        sound.time += static_cast<double>(frames) / VideoDecoder::kSoundRate;
    }
    return !sound.samples.empty();
}

} // namespace

// The decoder is asked for its sound through _decoder, since the parameter is empty once moved
// from. The thread starts in the body, after the members it uses are set, and the empty Opener
// makes run skip the opening.
VideoDecodeThread::VideoDecodeThread(std::unique_ptr<VideoDecoder> decoder)
    : _decoder(std::move(decoder))
    , _soundFrom(std::numeric_limits<double>::lowest())
    , _open(true)
    , _hasSound(_decoder->hasSound())
{
    _thread = std::thread([this] { run(Opener()); });
}

VideoDecodeThread::VideoDecodeThread(std::unique_ptr<VideoDecoder> decoder, Opener open)
    : _decoder(std::move(decoder))
    , _soundFrom(std::numeric_limits<double>::lowest())
{
    // _open and _hasSound stay false until run has the result of open.
    _thread = std::thread([this, open] { run(open); });
}

// The order matters: _quit is set under the lock so run cannot miss it between its test and its
// sleep, interrupt gets it out of a blocking call, and the join ends its use of the members before
// they are destroyed.
VideoDecodeThread::~VideoDecodeThread()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _quit = true;
    }
    // An open or a read waiting on the network returns at once.
    _decoder->interrupt();
    _changed.notify_all();
    _thread.join();
}

// Returns at once; run does the decoder's seek later. A second call before that just replaces the
// target. _failed is left as it is, so a seek does not restart decoding after a failure.
void VideoDecodeThread::seek(double seconds)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _pictures.clear();
        _sounds.clear();
        _queuedSound = 0;
        _soundFrom = std::numeric_limits<double>::lowest();
        _ended = false;
        _seekAsked = true;
        _seekTarget = seconds < 0 ? 0 : seconds;
        ++_seekCount;
    }
    _changed.notify_all();
}

// Looks at the last queued picture alone, which relies on pictures arriving in time order. The
// caller holds the lock.
bool VideoDecodeThread::pictureBeyond(double time) const
{
    return !_seekAsked && !_pictures.empty() && _pictures.back().time > time + kDueSlack;
}

void VideoDecodeThread::waitBeyond(double time, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait_for(lock, limit, [&] {
        // A full queue ends the wait too: run adds no picture until one is taken, so waiting
        // longer would bring nothing. While a seek is pending, only a failure or the limit ends
        // it.
        return _failed || (!_seekAsked && _ended) || pictureBeyond(time) || (!_seekAsked && picturesInHand() >= kMaxPictures);
    });
}

bool VideoDecodeThread::takeDuePicture(double time, DecodedPicture& picture)
{
    bool taken = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_seekAsked)
            return false;
        // With pictures at 1.00, 1.04 and 1.08 and time 1.05, the first is overwritten by the
        // second, which is returned, and the third stays queued.
        while (!_pictures.empty() && _pictures.front().time <= time + kDueSlack) {
            picture = std::move(_pictures.front());
            _pictures.pop_front();
            taken = true;
        }
    }
    if (taken)
        _changed.notify_all();
    return taken;
}

bool VideoDecodeThread::firstPictureTime(double& time) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_seekAsked || _pictures.empty())
        return false;
    time = _pictures.front().time;
    return true;
}

// _soundFrom makes run trim later pieces the same way. With pieces 1.0–1.5 and 1.5–2.0 and time
// 1.7, the first goes whole and the second is cut to 1.7–2.0, so _queuedSound falls from 1.0 to
// 0.3.
void VideoDecodeThread::startSoundAt(double time)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _soundFrom = time;
    while (!_sounds.empty()) {
        const double length = soundLength(_sounds.front());
        if (keepSoundFrom(_sounds.front(), time)) {
            _queuedSound -= length - soundLength(_sounds.front());
            break;
        }
        _queuedSound -= length;
        _sounds.pop_front();
    }
}

// Whole pieces are dropped once their start is due, so the length returned can reach past time.
double VideoDecodeThread::takeDueSound(double time)
{
    double taken = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        while (!_seekAsked && !_sounds.empty() && _sounds.front().time <= time + kDueSlack) {
            const double length = soundLength(_sounds.front());
            taken += length;
            _queuedSound -= length;
            _sounds.pop_front();
        }
    }
    // The decoding thread may read on for more.
    if (taken > 0)
        _changed.notify_all();
    return taken;
}

bool VideoDecodeThread::takeSound(DecodedSound& sound)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_seekAsked || _sounds.empty())
            return false;
        _queuedSound -= soundLength(_sounds.front());
        sound = std::move(_sounds.front());
        _sounds.pop_front();
    }
    _changed.notify_all();
    return true;
}

bool VideoDecodeThread::nextSoundTime(double& time) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_seekAsked || _sounds.empty())
        return false;
    time = _sounds.front().time;
    return true;
}

// No test for a pending seek is needed: seek empties the queue and run adds nothing until it has
// carried the seek out.
bool VideoDecodeThread::hasQueuedSound() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return !_sounds.empty();
}

// Sound still queued does not count here; hasQueuedSound tells of it.
bool VideoDecodeThread::finished() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return !_seekAsked && _ended && _pictures.empty();
}

bool VideoDecodeThread::failed(std::string& error) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_failed)
        error = _error;
    return _failed;
}

bool VideoDecodeThread::isOpen() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _open;
}

bool VideoDecodeThread::hasSound() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _hasSound;
}

size_t VideoDecodeThread::queuedPictures() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _pictures.size();
}

// Lets run read on with the picture queue full. With 0.4 s queued it continues until 1.0 s is
// reached, provided the decoder can still hold the picture packets it passes.
bool VideoDecodeThread::wantsSoundAhead() const
{
    return _hasSound && _queuedSound < kSoundAhead && _decoder->canReadSoundAhead();
}

size_t VideoDecodeThread::picturesInHand() const
{
    return _pictures.size() + (_holdsTarget ? 1 : 0);
}

void VideoDecodeThread::queueTargetPicture(DecodedPicture& picture)
{
    if (_holdsTarget)
        _pictures.push_back(std::move(picture));
    _holdsTarget = false;
}

void VideoDecodeThread::run(const Opener& open)
{
    DecodedPicture picture;
    DecodedSound sound;
    std::string error;
    if (open) {
        // Runs without the lock, so isOpen and failed answer while a slow source opens; the result
        // is then published in one locked step.
        const bool opened = open(*_decoder, error);
        std::lock_guard<std::mutex> lock(_mutex);
        _open = opened;
        _hasSound = opened && _decoder->hasSound();
        _failed = !opened;
        _error = error;
        _changed.notify_all();
    }
    // Playback from the start is treated like a seek to 0: a picture at time 0 is held until a
    // later one or the end arrives.
    double dropBefore = 0;
    // After a seek, the latest picture at or before its target: it shows
    // there until the next one's time, which may be long after its own
    // packet's end (a still picture stored once), so it is queued only once
    // a later picture or the end shows it is the one at the target.
    DecodedPicture atTarget;
    for (;;) {
        unsigned seekCount = 0;
        bool pictures = true;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _changed.wait(lock, [&] {
                return _quit || _seekAsked || (!_ended && !_failed && (picturesInHand() < kMaxPictures || wantsSoundAhead()));
            });
            if (_quit)
                return;
            if (_seekAsked) {
                const double target = _seekTarget;
                _seekAsked = false;
                // A picture held for an earlier target is forgotten, or it would be queued ahead
                // of those of the new one.
                _holdsTarget = false;
                lock.unlock();
                _decoder->seek(target);
                dropBefore = target;
                continue;
            }
            seekCount = _seekCount;
            // False when the thread woke for sound alone; next is told, so that it can hold
            // pictures back.
            pictures = picturesInHand() < kMaxPictures;
        }
        const VideoDecoder::Step step = _decoder->next(picture, sound, error, pictures);
        std::lock_guard<std::mutex> lock(_mutex);
        // The lock was free during next, so a seek may have emptied the queues meanwhile; queueing
        // this step would put old material among the new.
        if (_seekCount != seekCount || _seekAsked)
            continue; // decoded before the latest seek
        switch (step) {
        case VideoDecoder::Step::PICTURE:
            // After a seek, the pictures before the one showing at the target go.
            if (picture.time <= dropBefore + kDueSlack) {
                // Each later picture still at or before the target replaces the one held, so the
                // last of them remains.
                std::swap(atTarget, picture);
                _holdsTarget = true;
                break;
            }
            queueTargetPicture(atTarget);
            _pictures.push_back(std::move(picture));
            break;
        case VideoDecoder::Step::SOUND:
            // Two limits apply: sound ending by the seek target is dropped, and the rest is
            // trimmed to where startSoundAt set the clock.
            if (sound.time + soundLength(sound) > dropBefore + kDueSlack && keepSoundFrom(sound, _soundFrom)) {
                _queuedSound += soundLength(sound);
                _sounds.push_back(std::move(sound));
                // The oldest sound goes first when the clock lags the reading.
                while (_queuedSound > kMaxSound && !_sounds.empty()) {
                    // With 1.9 s queued, a new piece of 0.3 s makes 2.2 s, over kMaxSound, so
                    // pieces leave the front until the total fits.
                    _queuedSound -= soundLength(_sounds.front());
                    _sounds.pop_front();
                }
            }
            break;
        case VideoDecoder::Step::END:
            // No later picture will come to release the held one, so the end does; without this a
            // source with a single picture would show nothing.
            queueTargetPicture(atTarget);
            _ended = true;
            break;
        case VideoDecoder::Step::PICTURES_HELD:
            break;
        case VideoDecoder::Step::FAILED:
            _failed = true;
            _error = error;
            break;
        }
        _changed.notify_all();
    }
}

} // namespace kite
