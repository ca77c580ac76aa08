// The video player stand-in: nothing is decoded or shown on this platform.
// It keeps the player's state as the commands change it and posts the
// notices a movie player would; a notice still on its way when the player is
// replaced or destroyed is dropped.

#include "kite/platform/NativeVideoPlayer.h"

#include <functional>

#include "kite/base/BaseContext.h"
#include "kite/base/Scheduler.h"

namespace kite {

namespace {

class HeadlessVideoPlayer : public NativeVideoPlayer
{
public:
    explicit HeadlessVideoPlayer(Delegate& delegate)
        : _delegate(delegate)
        , _alive(std::make_shared<int>(0))
    {
    }

    void setSource(SourceKind /*kind*/, const std::string& path) override
    {
        // A new player: notices of the old one are no longer heard.
        ++*_alive;
        _hasPlayer = true;
        _state = PlaybackState::STOPPED;
        _time = 0;
        _fullScreen = false;
        _visible = true;
        _keepRatioApplied = _keepRatio;
        if (path.empty())
            post([this] { _delegate.onNativePlaybackFinished(); });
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
        if (!_hasPlayer)
            return;
        placeView();
        changeState(PlaybackState::PLAYING);
    }

    void pause() override
    {
        if (_hasPlayer && _state == PlaybackState::PLAYING)
            changeState(PlaybackState::PAUSED);
    }

    void resume() override
    {
        if (_hasPlayer && _state == PlaybackState::PAUSED)
            changeState(PlaybackState::PLAYING);
    }

    void stop() override
    {
        if (_hasPlayer)
            changeState(PlaybackState::STOPPED);
    }

    void seekTo(float seconds) override
    {
        if (_hasPlayer)
            _time = seconds;
    }

    PlaybackState getPlaybackState() const override { return _state; }

    void finishPlayback() override
    {
        if (!_hasPlayer)
            return;
        // The delegate hears the end while the state is still the playing
        // one; the player then rests stopped.
        post([this] {
            _delegate.onNativePlaybackFinished();
            _state = PlaybackState::STOPPED;
        });
    }

    bool hasPlayer() const override { return _hasPlayer; }
    bool isKeepRatioApplied() const override { return _hasPlayer && _keepRatioApplied; }
    bool isVisible() const override { return _hasPlayer && _visible; }
    float getPlaybackTime() const override { return _time; }
    Frame getFrame() const override { return _viewFrame; }
    int getFrameCalls() const override { return _frameCalls; }

private:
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
    bool _hasPlayer = false;
    PlaybackState _state = PlaybackState::STOPPED;
    float _time = 0;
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
    return std::unique_ptr<NativeVideoPlayer>(new HeadlessVideoPlayer(delegate));
}

} // namespace kite
