#pragma once
// A widget that plays a video through the platform's player, whose view
// rectangle follows the widget's screen rectangle whenever its transform
// changes. Commands go to the player; its state notices come back as the
// widget's events, never straight from the commands. The player's pictures
// are drawn by the widget in its rectangle (fitted or filling it, or the
// whole view in full screen) from a texture updated as they come due.

#include <functional>
#include <memory>
#include <string>

#include "kite/platform/NativeVideoPlayer.h"
#include "kite/base/ObjectFactory.h"
#include "kite/ui/UIWidget.h"

namespace kite {
class Sprite;
class Texture2D;
namespace experimental {
namespace ui {

class VideoPlayer : public kite::ui::Widget, private NativeVideoPlayer::Delegate
{
public:
    enum class EventType
    {
        VIDEO_PLAYING = 0,
        VIDEO_PAUSED = 1,
        VIDEO_STOPPED = 2,
        VIDEO_COMPLETED = 3,
    };
    typedef std::function<void(Ref* sender, EventType event)> ktVideoPlayerCallback;

    VideoPlayer();
    ~VideoPlayer() override;

    static VideoPlayer* create();
    // For the object factory: create().
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    // A file resolved through the search paths (a name that resolves to
    // nothing finishes at once, stopped); a URL is streamed.
    virtual void setFileName(const std::string& videoPath);
    virtual const std::string& getFileName() const;
    virtual void setURL(const std::string& videoURL);
    virtual const std::string& getURL() const;

    // Each ignored while no video was given.
    virtual void play();
    virtual void stop();
    virtual void seekTo(float seconds);
    // True from the playing notice to the next notice.
    virtual bool isPlaying() const;

    virtual void setKeepAspectRatioEnabled(bool enable);
    virtual bool isKeepAspectRatioEnabled() const;
    virtual void setFullScreenEnabled(bool enabled);
    virtual bool isFullScreenEnabled() const;

    virtual void addEventListener(const ktVideoPlayerCallback& callback);
    virtual void onPlayEvent(int event);

    // Pause and resume the video only (also when the widget leaves and
    // enters the scene); the node's actions and timers are left alone.
    void pause() override;
    void resume() override;
    void setVisible(bool visible) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // This player's own platform side.
    NativeVideoPlayer& getNativePlayer() { return *_native; }

protected:
    kite::ui::Widget* createCloneInstance() override;
    void copySpecialProperties(kite::ui::Widget* model) override;

private:
    void onNativePlaybackStateChanged(NativeVideoPlayer::PlaybackState state) override;
    void onNativePlaybackFinished() override;
    // Uploads a picture that came due and places the picture sprite.
    void showPicture();
    void hidePicture();
    void layoutPicture();

    bool _isPlaying;
    bool _keepAspectRatioEnabled;
    std::string _videoURL;
    NativeVideoPlayer::SourceKind _videoSource;
    ktVideoPlayerCallback _eventCallback;
    std::unique_ptr<NativeVideoPlayer> _native;
    NativeVideoPlayer::Picture _picture;
    Texture2D* _pictureTexture;
    Sprite* _pictureRenderer;
};

} // namespace ui
} // namespace experimental
} // namespace kite
