#pragma once
// kite::NativeVideoPlayer: the platform's movie player laid over the GL
// view, as the video player widget drives it. A source makes a new player
// (the old one is dropped unheard); commands change its playback state,
// and each change is posted to the delegate as a notice, delivered on the
// main thread at the end of the next scheduler update, as is the notice
// that playback finished. The player does not draw: the widget takes its
// latest picture (takeNewPicture) and draws it where the widget is. The
// platform backend makes it (kite/platform/linux/NativeVideoPlayerLinux.cpp:
// FFmpeg decoding on a thread of its own, which also opens and reads a
// stream, the clock stepped by the scheduler's frame time; a source that
// cannot be played stops at once).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kite {

class NativeVideoPlayer
{
public:
    enum class PlaybackState
    {
        STOPPED = 0,
        PLAYING = 1,
        PAUSED = 2,
        INTERRUPTED = 3,
    };

    enum class SourceKind
    {
        FILE = 0,
        URL = 1,
    };

    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        virtual void onNativePlaybackStateChanged(PlaybackState state) = 0;
        // Read getPlaybackState() to tell the end of playback from a stop.
        virtual void onNativePlaybackFinished() = 0;
    };

    struct Frame
    {
        int left = 0, top = 0, width = 0, height = 0;
    };

    // One decoded picture: rows top first, four bytes a pixel.
    struct Picture
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;
    };

    virtual ~NativeVideoPlayer() = default;

    // A file's full path (empty when it was not found) or a URL. A URL's
    // TLS server is checked against the certificate authorities of caFile
    // (a PEM file, as the HTTP client's), or the system's when it is empty.
    virtual void setSource(SourceKind kind, const std::string& path, const std::string& caFile) = 0;
    // In view points; the player's view takes it at once when there is one,
    // and again at every play.
    virtual void setFrame(const Frame& frame) = 0;
    virtual void setFullScreenEnabled(bool enabled) = 0;
    virtual bool isFullScreenEnabled() const = 0;
    virtual void setVisible(bool visible) = 0;
    // Scale to fit without distortion, or fill the frame.
    virtual void setKeepRatioEnabled(bool enabled) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Plays again only a paused player.
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual void seekTo(float seconds) = 0;
    virtual PlaybackState getPlaybackState() const = 0;

    // Main thread: true once per picture that came due since the last call,
    // with picture filled (its buffer is swapped in); false leaves it alone.
    virtual bool takeNewPicture(Picture& picture) = 0;
    // What the player shows now, for the glue and tests.
    virtual bool hasPlayer() const = 0;
    virtual bool isKeepRatioApplied() const = 0;
    virtual bool isVisible() const = 0;
    // Seconds into the media the clock stands at.
    virtual float getPlaybackTime() const = 0;
    // Seconds of sound played out so far (to the device, or counted against
    // the clock where there is no device).
    virtual double getSoundPlayed() const = 0;
    virtual Frame getFrame() const = 0;
    virtual int getFrameCalls() const = 0;
};

// The platform's player, reporting to delegate (which outlives it).
std::unique_ptr<NativeVideoPlayer> makeNativeVideoPlayer(NativeVideoPlayer::Delegate& delegate);

} // namespace kite
