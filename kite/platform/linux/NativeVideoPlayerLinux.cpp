// The video player on FFmpeg's libraries. A file source is opened when it is
// set, and decoded on a thread of its own (VideoDecodeThread); an http or
// https URL is opened and read on that thread too, so that the main thread
// never waits on the network. The clock moves with the scheduler's frame
// time while playing, so a fixed-step run shows the same pictures at the
// same frames. The sound plays through an OpenAL device of the player's own
// (VideoSoundOutput) and the clock then follows the sound being heard;
// without a device (KITE_AUDIO_DEVICE=null, or none opens) it is counted off
// against the clock, silent. A source that cannot be opened or decoded, or a
// stream that stalls or breaks off, stops at once with one log line naming
// it. A notice still on its way when the player is replaced or destroyed is
// dropped.

#include "kite/platform/NativeVideoPlayer.h"

#include <chrono>
#include <functional>

#include "kite/base/BaseContext.h"
#include "kite/base/Scheduler.h"
#include "kite/base/Log.h"
#include "kite/platform/linux/KTDirectorCaller.h"
#include "kite/platform/linux/VideoDecodeThread.h"
#include "kite/platform/linux/VideoSoundOutput.h"

namespace kite {

namespace {

// How long a fixed-step frame waits for the decoding thread to catch up with
// the clock.
constexpr std::chrono::milliseconds kCatchUpLimit(500);
constexpr double kEndSlack = 1e-6;
// A gap in the sound longer than this is played as silence; silence is
// queued in pieces of kSilencePiece seconds.
constexpr double kSoundGap = 0.01;
constexpr double kSilencePiece = 0.1;
static_assert(VideoDecodeThread::kSoundAhead >= VideoSoundOutput::kQueuedSeconds,
              "the decoding thread reads ahead what the sound output queues");

class FFmpegVideoPlayer : public NativeVideoPlayer
{
public:
    explicit FFmpegVideoPlayer(Delegate& delegate)
        : _delegate(delegate)
        , _alive(std::make_shared<int>(0))
    {
        if (BaseContext* context = BaseContext::current()) {
            _scheduler = context->getScheduler();
            _scheduler->schedulePerFrame([this](float dt) { tick(dt); }, this, 0, false);
        }
    }

    ~FFmpegVideoPlayer() override
    {
        BaseContext* context = BaseContext::current();
        if (_scheduler && context && context->getScheduler() == _scheduler)
            _scheduler->unscheduleUpdate(this);
    }

    void setSource(SourceKind kind, const std::string& path, const std::string& caFile) override
    {
        // A new player: notices of the old one are no longer heard.
        ++*_alive;
        _sound.reset();
        _decoding.reset();
        _hasPlayer = true;
        _state = PlaybackState::STOPPED;
        _playback = Playback();
        _fullScreen = false;
        _visible = true;
        _keepRatioApplied = _keepRatio;
        _source = path;
        _streaming = kind == SourceKind::URL;
        auto decoder = std::unique_ptr<VideoDecoder>(new VideoDecoder());
        if (kind == SourceKind::URL) {
            VideoDecoder::StreamSettings settings;
            settings.caFile = caFile;
            _decoding.reset(new VideoDecodeThread(std::move(decoder), [path, settings](VideoDecoder& opening, std::string& error) {
                return opening.openURL(path, settings, error);
            }));
            return;
        }
        std::string error;
        if (!decoder->openFile(path, error)) {
            refuse("cannot open " + (path.empty() ? std::string("(no file)") : escapeForLog(path)) + ": " + escapeForLog(error));
            return;
        }
        _decoding.reset(new VideoDecodeThread(std::move(decoder)));
    }

    void setFrame(const Frame& frame) override
    {
        _storedFrame = frame;
        if (_hasPlayer)
            placeView();
    }

    void setFullScreenEnabled(bool enabled) override
    {
        if (_hasPlayer)
            _fullScreen = enabled;
    }

    bool isFullScreenEnabled() const override { return _hasPlayer && _fullScreen; }

    void setVisible(bool visible) override
    {
        if (_hasPlayer)
            _visible = visible;
    }

    void setKeepRatioEnabled(bool enabled) override
    {
        _keepRatio = enabled;
        if (_hasPlayer)
            _keepRatioApplied = enabled;
    }

    void play() override
    {
        if (!_decoding)
            return;
        placeView();
        if (_state == PlaybackState::PLAYING)
            return;
        if (_state == PlaybackState::PAUSED && !_playback.rewindOnPlay) {
            // Goes on from the picture showing.
            resume();
            return;
        }
        if (_playback.rewindOnPlay) {
            _playback.rewindOnPlay = false;
            seekTo(0);
        }
        _state = PlaybackState::PLAYING;
        // The playing notice goes out with the first picture.
        _playback.awaitingPicture = true;
    }

    void pause() override
    {
        if (_decoding && _state == PlaybackState::PLAYING && !_playback.finishing) {
            if (_sound)
                _sound->pause();
            changeState(PlaybackState::PAUSED);
        }
    }

    void resume() override
    {
        if (!_decoding || _state != PlaybackState::PAUSED)
            return;
        _state = PlaybackState::PLAYING;
        if (!_playback.awaitingPicture)
            post([this] { _delegate.onNativePlaybackStateChanged(PlaybackState::PLAYING); });
    }

    void stop() override
    {
        if (!_decoding || _state == PlaybackState::STOPPED)
            return;
        _playback.awaitingPicture = false;
        _playback.rewindOnPlay = true;
        if (_sound)
            _sound->reset();
        changeState(PlaybackState::STOPPED);
    }

    void seekTo(float seconds) override
    {
        if (!_decoding)
            return;
        _playback.clock = seconds < 0 ? 0 : seconds;
        _playback.endTime = 0;
        _playback.seekPending = true;
        _playback.pictureSinceSeek = false;
        _playback.rewindOnPlay = false;
        if (_sound)
            _sound->reset();
        _decoding->seek(_playback.clock);
    }

    PlaybackState getPlaybackState() const override { return _state; }

    bool takeNewPicture(Picture& picture) override
    {
        if (!_newPicture)
            return false;
        _newPicture = false;
        picture.width = _picture.width;
        picture.height = _picture.height;
        picture.rgba.swap(_picture.rgba);
        return true;
    }

    bool hasPlayer() const override { return _hasPlayer; }
    bool isKeepRatioApplied() const override { return _hasPlayer && _keepRatioApplied; }
    bool isVisible() const override { return _hasPlayer && _visible; }
    float getPlaybackTime() const override { return static_cast<float>(_playback.clock); }
    double getSoundPlayed() const override { return _playback.soundPlayed + (_sound ? _sound->played() : 0); }
    Frame getFrame() const override { return _viewFrame; }
    int getFrameCalls() const override { return _frameCalls; }

private:
    // One frame of the clock: advance while playing, show what came due,
    // report the first picture, the end or a failure.
    void tick(float dt)
    {
        if (!_decoding || _playback.finishing)
            return;
        const bool playing = _state == PlaybackState::PLAYING;
        const bool fixedStep = KTDirectorCaller::getClock() == KTDirectorCaller::Clock::FIXED_STEP;
        // A stream still opening is waited for as a late picture is.
        if (!_playback.open && fixedStep && (playing || _playback.seekPending))
            _decoding->waitBeyond(_playback.clock, kCatchUpLimit);
        if (!sourceOpen())
            return;
        if (!playing && !_playback.seekPending)
            return;
        if (playing && !_playback.awaitingPicture && !_playback.seekPending)
            advanceClock(dt);
        _playback.seekPending = false;

        bool shown = false;
        for (int round = 0; round < 64; ++round) {
            // Under fixed steps (headless runs, tests) the pictures on the
            // frame clock are waited for, so that each shows at its frame
            // whatever the machine's speed; on the sound's clock, and in
            // real time always, a frame never waits: a late picture is
            // passed over.
            const bool frameClock = !_sound || _playback.awaitingPicture || !playing;
            _decoding->waitBeyond(_playback.clock, frameClock && fixedStep ? kCatchUpLimit : std::chrono::milliseconds(0));
            DecodedPicture due;
            if (!_decoding->takeDuePicture(_playback.clock, due)) {
                // A source whose first picture comes after the clock (Matroska
                // puts it a few milliseconds in, an MP4 its B-frames' delay or
                // a later start) starts the clock at that picture, its sound
                // from there in step with it.
                double first = 0;
                if (!playing || !_playback.awaitingPicture || _playback.pictureSinceSeek || !_decoding->firstPictureTime(first)
                    || first <= _playback.clock)
                    break;
                _playback.clock = first;
                _decoding->startSoundAt(first);
                continue;
            }
            _picture.width = due.width;
            _picture.height = due.height;
            _picture.rgba.swap(due.rgba);
            _newPicture = true;
            _playback.hadPicture = true;
            _playback.pictureSinceSeek = true;
            shown = true;
            if (due.time + due.duration > _playback.endTime)
                _playback.endTime = due.time + due.duration;
        }
        // The pictures read before the source broke off are shown first.
        std::string error;
        if (_decoding->failed(error) && _decoding->queuedPictures() == 0) {
            if (playing && shown && _playback.awaitingPicture)
                post([this] { _delegate.onNativePlaybackStateChanged(PlaybackState::PLAYING); });
            fail(std::string(_streaming ? "cannot stream " : "cannot decode ") + escapeForLog(_source) + ": "
                 + escapeForLog(error));
            return;
        }
        if (!playing)
            return;
        if (!_sound)
            _playback.soundPlayed += _decoding->takeDueSound(_playback.clock);
        if (_playback.awaitingPicture) {
            // A picture shown since the last seek (or the start), here or
            // by a seek before play: the one it plays from.
            if (_playback.pictureSinceSeek) {
                _playback.awaitingPicture = false;
                post([this] { _delegate.onNativePlaybackStateChanged(PlaybackState::PLAYING); });
            } else if (_decoding->finished() && _playback.hadPicture) {
                // Played from past the end: it plays, and ends.
                _playback.awaitingPicture = false;
                post([this] { _delegate.onNativePlaybackStateChanged(PlaybackState::PLAYING); });
            } else if (_decoding->finished()) {
                fail("cannot decode " + escapeForLog(_source) + ": no picture in it");
            }
            return;
        }
        if (_decoding->finished() && _playback.clock + kEndSlack >= _playback.endTime && soundPlayedOut()) {
            // The delegate hears the end while the state is still the
            // playing one; the player then rests stopped, at the start.
            _playback.finishing = true;
            _playback.rewindOnPlay = true;
            post([this] {
                _playback.finishing = false;
                _delegate.onNativePlaybackFinished();
                _state = PlaybackState::STOPPED;
            });
        }
    }

    // False while the source opens on the decoding thread, and once it could
    // not be opened (refused then). Its sound device opens with it.
    bool sourceOpen()
    {
        if (_playback.open)
            return true;
        if (!_decoding->isOpen()) {
            std::string error;
            if (_decoding->failed(error))
                refuse("cannot open " + escapeForLog(_source) + ": " + escapeForLog(error));
            return false;
        }
        _playback.open = true;
        if (_decoding->hasSound())
            _sound = VideoSoundOutput::open();
        return true;
    }

    // The sound being heard sets the clock while there is any; the frame
    // time does otherwise. The device is fed as far ahead as it takes. Sound
    // that starts after what the device was given (or after the clock, when
    // it was given none since the start or a seek), as a clip's sound from a
    // second in does, has silence queued before it: it is heard at its own
    // time, and the clock runs on through the pictures before it. A device
    // that ran dry in a stalled frame goes on with the sound after what it
    // played, the clock with it.
    void advanceClock(float dt)
    {
        double heard = 0;
        if (_sound) {
            DecodedSound piece;
            double next = 0;
            while (_sound->wantsMore() && _decoding->nextSoundTime(next)) {
                double from = _playback.clock, queuedEnd = 0;
                if (_sound->queuedUntil(queuedEnd) && queuedEnd > from)
                    from = queuedEnd;
                if (next > from + kSoundGap) {
                    if (!_sound->queueSilence(from, next - from < kSilencePiece ? next - from : kSilencePiece))
                        break;
                    continue;
                }
                if (!_decoding->takeSound(piece))
                    break;
                _sound->queue(piece);
            }
            _sound->play();
        }
        if (_sound && _sound->clock(heard))
            _playback.clock = heard > _playback.clock ? heard : _playback.clock;
        else
            _playback.clock += dt;
    }

    // The sound on the device has all been heard (a device only: without
    // one the sound is counted off with the pictures).
    bool soundPlayedOut()
    {
        double heard = 0;
        return !_sound || (!_decoding->hasQueuedSound() && !_sound->clock(heard));
    }

    // The source plays no further: one log line, then the stopped notice.
    void fail(const std::string& why)
    {
        log("video: %s", why.c_str());
        _sound.reset();
        _decoding.reset();
        _playback.awaitingPicture = false;
        _state = PlaybackState::STOPPED;
        post([this] { _delegate.onNativePlaybackStateChanged(PlaybackState::STOPPED); });
    }

    void refuse(const std::string& why)
    {
        fail(why);
        post([this] { _delegate.onNativePlaybackFinished(); });
    }

    void placeView()
    {
        _viewFrame = _storedFrame;
        ++_frameCalls;
    }

    void changeState(PlaybackState state)
    {
        if (_state == state)
            return;
        _state = state;
        post([this, state] { _delegate.onNativePlaybackStateChanged(state); });
    }

    // Runs notice at the end of the next update unless this player was
    // replaced or destroyed meanwhile.
    void post(std::function<void()> notice)
    {
        BaseContext* context = BaseContext::current();
        if (!context)
            return;
        std::weak_ptr<int> alive = _alive;
        const int generation = *_alive;
        context->getScheduler()->performFunctionInKiteThread([alive, generation, notice] {
            std::shared_ptr<int> current = alive.lock();
            if (current && *current == generation)
                notice();
        });
    }

    Delegate& _delegate;
    // Its value counts the players made; gone with this object.
    std::shared_ptr<int> _alive;
    Scheduler* _scheduler = nullptr;
    std::unique_ptr<VideoDecodeThread> _decoding;
    std::unique_ptr<VideoSoundOutput> _sound;
    std::string _source;
    bool _streaming = false;
    bool _hasPlayer = false;
    PlaybackState _state = PlaybackState::STOPPED;
    // Where the playback of the current source stands; a new source starts
    // it afresh.
    struct Playback
    {
        double clock = 0;
        double endTime = 0;
        bool awaitingPicture = false;
        // A picture of this source was shown: it decodes.
        bool hadPicture = false;
        // One was shown since the source was set or sought: the clock
        // stands among the pictures.
        bool pictureSinceSeek = false;
        bool seekPending = false;
        bool rewindOnPlay = false;
        bool finishing = false;
        double soundPlayed = 0;
        // The source was seen open, and its sound device opened.
        bool open = false;
    };
    Playback _playback;
    Picture _picture;
    bool _newPicture = false;
    bool _fullScreen = false;
    bool _visible = true;
    bool _keepRatio = false;
    bool _keepRatioApplied = false;
    Frame _storedFrame;
    Frame _viewFrame;
    int _frameCalls = 0;
};

} // namespace

std::unique_ptr<NativeVideoPlayer> makeNativeVideoPlayer(NativeVideoPlayer::Delegate& delegate)
{
    return std::unique_ptr<NativeVideoPlayer>(new FFmpegVideoPlayer(delegate));
}

} // namespace kite
