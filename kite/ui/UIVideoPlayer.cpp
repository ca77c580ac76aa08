/*
 * Plays a video through a native player and shows its pictures as a sprite inside the widget.
 * Setting a file or URL stores the source, hides the old picture and hands the source to _native;
 * the playback controls are ignored while no source is stored. Each draw takes a new picture if
 * there is one, uploads it to a texture, fits the sprite, and passes on the widget's screen
 * rectangle after a transform change. Reports come back through the onNative methods to
 * onPlayEvent, which updates _isPlaying before it calls the listener.
 */
#include "kite/ui/UIVideoPlayer.h"

#include <algorithm>
#include <new>

#include "kite/2d/sprite/Sprite.h"
#include "kite/director/Director.h"
#include "kite/network/HttpClient.h"
#include "kite/platform/FileUtils.h"
#include "kite/renderer/Texture2D.h"
#include "kite/ui/UIWidgetScreenRect.h"

namespace kite {
namespace experimental {
namespace ui {

ObjectFactory::TInfo VideoPlayer::__Type("VideoPlayer", &VideoPlayer::createInstance);

namespace {
// The picture is drawn above the widget's own drawing.
constexpr int kPictureRendererZ = 0;
} // namespace

// The native player receives this object while it is still being built, so it may keep the
// reference but must not report back from within makeNativeVideoPlayer.
VideoPlayer::VideoPlayer()
    : _isPlaying(false)
    , _keepAspectRatioEnabled(false)
    , _videoSource(NativeVideoPlayer::SourceKind::FILE)
    , _native(makeNativeVideoPlayer(*this))
    , _pictureTexture(nullptr)
    , _pictureRenderer(nullptr)
{
}

// Gives up the texture reference that showPicture stored. The sprite is not released here because
// it is held as a protected child.
VideoPlayer::~VideoPlayer()
{
    if (_pictureTexture)
        _pictureTexture->release();
}

VideoPlayer* VideoPlayer::create()
{
    return createAutoreleased(new (std::nothrow) VideoPlayer(),
                              [](VideoPlayer* player) { return player->init(); });
}

Ref* VideoPlayer::createInstance()
{
    return create();
}

void VideoPlayer::setFileName(const std::string& videoPath)
{
    // Keeps the name as given, not the resolved path, so getFileName returns what was set and a
    // clone resolves it afresh. File and URL share this one string, and _videoSource tells which
    // it is.
    _videoURL = videoPath;
    _videoSource = NativeVideoPlayer::SourceKind::FILE;
    hidePicture();
    _native->setSource(_videoSource, FileUtils::getInstance()->fullPathForFilename(videoPath), std::string());
}

const std::string& VideoPlayer::getFileName() const
{
    return _videoURL;
}

void VideoPlayer::setURL(const std::string& videoURL)
{
    _videoURL = videoURL;
    _videoSource = NativeVideoPlayer::SourceKind::URL;
    hidePicture();
    // Trusted as the engine's HTTP requests are.
    _native->setSource(_videoSource, videoURL, network::HttpClient::getSslCaFilename());
}

const std::string& VideoPlayer::getURL() const
{
    return _videoURL;
}

void VideoPlayer::play()
{
    if (!_videoURL.empty())
        _native->play();
}

void VideoPlayer::pause()
{
    if (!_videoURL.empty())
        _native->pause();
}

void VideoPlayer::resume()
{
    if (!_videoURL.empty())
        _native->resume();
}

void VideoPlayer::stop()
{
    if (!_videoURL.empty())
        _native->stop();
}

void VideoPlayer::seekTo(float seconds)
{
    if (!_videoURL.empty())
        _native->seekTo(seconds);
}

// Follows the native player's reports, not the calls made here: play() does not set it by itself.
bool VideoPlayer::isPlaying() const
{
    return _isPlaying;
}

void VideoPlayer::setVisible(bool visible)
{
    Widget::setVisible(visible);
    if (!_videoURL.empty())
        _native->setVisible(visible);
}

void VideoPlayer::setKeepAspectRatioEnabled(bool enable)
{
    if (enable == _keepAspectRatioEnabled)
        return;
    _keepAspectRatioEnabled = enable;
    _native->setKeepRatioEnabled(enable);
}

bool VideoPlayer::isKeepAspectRatioEnabled() const
{
    return _keepAspectRatioEnabled;
}

void VideoPlayer::setFullScreenEnabled(bool enabled)
{
    _native->setFullScreenEnabled(enabled);
}

bool VideoPlayer::isFullScreenEnabled() const
{
    return _native->isFullScreenEnabled();
}

void VideoPlayer::addEventListener(const ktVideoPlayerCallback& callback)
{
    _eventCallback = callback;
}

void VideoPlayer::onPlayEvent(int event)
{
    // Set before the callback, so a listener that asks isPlaying() gets the new state. Every event
    // other than playing, completion included, makes it false.
    _isPlaying = event == static_cast<int>(EventType::VIDEO_PLAYING);
    if (_eventCallback)
        _eventCallback(this, static_cast<EventType>(event));
}

void VideoPlayer::onNativePlaybackStateChanged(NativeVideoPlayer::PlaybackState state)
{
    switch (state) {
    case NativeVideoPlayer::PlaybackState::STOPPED:
        onPlayEvent(static_cast<int>(EventType::VIDEO_STOPPED));
        break;
    case NativeVideoPlayer::PlaybackState::PLAYING:
        onPlayEvent(static_cast<int>(EventType::VIDEO_PLAYING));
        break;
    case NativeVideoPlayer::PlaybackState::PAUSED:
        onPlayEvent(static_cast<int>(EventType::VIDEO_PAUSED));
        break;
    // Other states raise no event and leave _isPlaying as it was.
    default:
        break;
    }
}

void VideoPlayer::onNativePlaybackFinished()
{
    // An explicit stop reports only the stopped event.
    if (_native->getPlaybackState() != NativeVideoPlayer::PlaybackState::STOPPED)
        onPlayEvent(static_cast<int>(EventType::VIDEO_COMPLETED));
}

void VideoPlayer::hidePicture()
{
    // The last source's picture is not shown for the new one.
    if (_pictureRenderer)
        _pictureRenderer->setVisible(false);
}

void VideoPlayer::showPicture()
{
    // With nothing new to take, the last picture stays on the sprite. Sizes of zero or less stop
    // here, which also keeps layoutPicture from dividing by zero.
    if (!_native->takeNewPicture(_picture) || _picture.width <= 0 || _picture.height <= 0)
        return;
    if (_pictureRenderer)
        _pictureRenderer->setVisible(true);
    const ssize_t length = static_cast<ssize_t>(_picture.rgba.size());
    // Pictures of one video usually keep their size, so the texture is overwritten in place. At
    // 1280 by 720 in RGBA that is 3686400 bytes each time, with no new texture made.
    const bool sameSize = _pictureTexture && _pictureTexture->getPixelsWide() == _picture.width && _pictureTexture->getPixelsHigh() == _picture.height;
    if (sameSize) {
        _pictureTexture->updateWithData(_picture.rgba.data(), 0, 0, _picture.width, _picture.height);
        return;
    }
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture || !texture->initWithData(_picture.rgba.data(), length, Texture2D::PixelFormat::RGBA8888, _picture.width, _picture.height, Size(static_cast<float>(_picture.width), static_cast<float>(_picture.height)))) {
        // A failed upload drops only the new texture; the previous one stays in use.
        if (texture)
            texture->release();
        return;
    }
    if (_pictureTexture)
        _pictureTexture->release();
    // The reference from new passes to this member, which holds it until a picture of another size
    // or the destructor releases it.
    _pictureTexture = texture;
    if (!_pictureRenderer) {
        _pictureRenderer = Sprite::createWithTexture(texture);
        if (!_pictureRenderer)
            return;
        addProtectedChild(_pictureRenderer, kPictureRendererZ, -1);
    } else {
        _pictureRenderer->setTexture(texture);
        // A new texture does not change the part of it the sprite shows, so without this the
        // sprite would keep the rectangle of the previous picture's size.
        _pictureRenderer->setTextureRect(Rect(0, 0, static_cast<float>(_picture.width),
                                              static_cast<float>(_picture.height)));
    }
}

// Runs on every draw, so changes of widget size, picture size, aspect setting or full screen need
// no notice of their own.
void VideoPlayer::layoutPicture()
{
    if (!_pictureRenderer || !_pictureTexture)
        return;
    // The area in the widget's own space: its rectangle, or the whole view.
    Vec2 low(0, 0);
    Vec2 high(_contentSize.width, _contentSize.height);
    if (_native->isFullScreenEnabled()) {
        Director* director = Director::getInstance();
        const Vec2 origin = director->getVisibleOrigin();
        const Size size = director->getVisibleSize();
        // The sprite is placed in the widget's space, so both corners of the visible view are
        // converted into it; this makes up for the widget's own position and scale.
        low = convertToNodeSpace(origin);
        high = convertToNodeSpace(Vec2(origin.x + size.width, origin.y + size.height));
    }
    const float areaWidth = high.x - low.x;
    const float areaHeight = high.y - low.y;
    const float pictureWidth = static_cast<float>(_pictureTexture->getPixelsWide());
    const float pictureHeight = static_cast<float>(_pictureTexture->getPixelsHigh());
    float scaleX = areaWidth / pictureWidth;
    float scaleY = areaHeight / pictureHeight;
    // The smaller factor fits the whole picture inside the area. A 1280 by 720 picture in a 400 by
    // 300 area has factors 0.3125 and about 0.417; using 0.3125 for both gives 400 by 225, with
    // 37.5 left free above and below. Otherwise each axis fills the area and the picture may be
    // distorted.
    if (_keepAspectRatioEnabled)
        scaleX = scaleY = std::min(scaleX, scaleY);
    _pictureRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    _pictureRenderer->setPosition(Vec2((low.x + high.x) / 2, (low.y + high.y) / 2));
    _pictureRenderer->setScaleX(scaleX);
    _pictureRenderer->setScaleY(scaleY);
}

void VideoPlayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Widget::draw(renderer, transform, flags);
    // Before the layout, so that a picture of a new size is fitted in the same draw.
    showPicture();
    layoutPicture();
    // Pictures can change on every draw, but the native frame is sent only when the transform has
    // changed.
    if (!(flags & VISIT_TRANSFORM_DIRTY))
        return;
    const kite::ui::WidgetScreenRect rect = kite::ui::widgetScreenRect(this);
    NativeVideoPlayer::Frame frame;
    // Each value is cut to an integer by itself, so 10.8 becomes 10.
    frame.left = static_cast<int>(rect.left);
    frame.top = static_cast<int>(rect.top);
    frame.width = static_cast<int>(rect.width);
    frame.height = static_cast<int>(rect.height);
    _native->setFrame(frame);
}

kite::ui::Widget* VideoPlayer::createCloneInstance()
{
    return VideoPlayer::create();
}

void VideoPlayer::copySpecialProperties(kite::ui::Widget* model)
{
    auto* source = dynamic_cast<VideoPlayer*>(model);
    if (!source)
        return;
    // The clone loads the source's video into a player of its own, which
    // starts stopped.
    setKeepAspectRatioEnabled(source->_keepAspectRatioEnabled);
    // Set before the source is loaded, so that a report caused by loading already reaches the
    // listener.
    _eventCallback = source->_eventCallback;
    if (source->_videoURL.empty())
        return;
    // The stored string does not show its kind, and the two setters treat it differently: only a
    // file name is resolved to a full path.
    if (source->_videoSource == NativeVideoPlayer::SourceKind::URL)
        setURL(source->_videoURL);
    else
        setFileName(source->_videoURL);
}

} // namespace ui
} // namespace experimental
} // namespace kite
