#pragma once
// Reads a video file, bytes in memory or an http or https stream with
// FFmpeg's libraries and hands out its pictures as RGBA images and its sound
// as 16-bit stereo samples, in the order the container stores them; a
// picture is turned upright and mirrored as its display matrix asks (a
// phone's portrait video is stored sideways), its stream's or an H.264
// orientation message's, which holds for its coded video sequence unless its
// repetition period is 0. One object reads one source; it is used from one
// thread at a time, except interrupt(), which any thread may call.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct AVDictionary;
struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;
struct SwsContext;
struct SwrContext;

namespace kite {

struct DecodedPicture
{
    double time = 0;
    double duration = 0;
    int width = 0;
    int height = 0;
    // Rows top first, four bytes a pixel.
    std::vector<uint8_t> rgba;
};

// How a picture is shown, as a display matrix of quarter turns and mirrors
// (a signed permutation of its axes) says.
struct VideoOrientation
{
    // The shown picture's columns are the stored one's rows.
    bool transposed = false;
    // The shown picture's columns, and its rows, run the other way.
    bool mirrorX = false;
    bool mirrorY = false;
};

struct DecodedSound
{
    double time = 0;
    // Interleaved stereo at kSoundRate.
    std::vector<int16_t> samples;
};

class VideoDecoder
{
public:
    static constexpr int kSoundRate = 44100;
    // Pictures larger than this on a side, or in area, are refused.
    static constexpr int kMaxSide = 8192;
    static constexpr int64_t kMaxPixels = 4096 * 4096;
    // How many pictures' packets, and how many bytes of them, may wait
    // undecoded while the sound behind them is read.
    static constexpr size_t kMaxHeldPackets = 512;
    static constexpr size_t kMaxHeldBytes = 16 << 20;

    enum class Step
    {
        PICTURE,
        SOUND,
        END,
        FAILED,
        // Reading the sound ahead: no more sound comes before the pictures
        // held are decoded.
        PICTURES_HELD,
    };

    // How a stream is read: the certificate authorities its TLS server is
    // checked against (a PEM file; empty: the system's), how long opening the
    // connection or any read may wait for the server, and how many redirects
    // are followed.
    struct StreamSettings
    {
        std::string caFile;
        int timeoutMilliseconds = 10000;
        int maxRedirects = 5;
    };

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // False with error set when the source is no video this build decodes.
    bool openFile(const std::string& path, std::string& error);
    // The bytes must outlive the decoder.
    bool openMemory(const uint8_t* data, size_t size, std::string& error);
    // An http or https URL; no other scheme, and no other protocol where the
    // server redirects or the stream names one.
    bool openURL(const std::string& url, const StreamSettings& settings, std::string& error);
    // Any thread: opening or reading gives up at once, now and from then on.
    void interrupt() { _interrupted = true; }

    // The next picture or piece of sound; END after the last, FAILED (error
    // set) when the source breaks off unreadably. Without pictures, the
    // sound is read ahead: the pictures' packets read on the way are held,
    // undecoded, for the calls that want pictures, which give them first.
    Step next(DecodedPicture& picture, DecodedSound& sound, std::string& error, bool pictures = true);
    // More sound can be read ahead of the pictures: there is sound, its end
    // is not read and the held packets have room.
    bool canReadSoundAhead() const;
    // Goes back to the key frame at or before seconds (further back when
    // the container lands after it); what follows comes from there.
    bool seek(double seconds);

    // The pictures' size as shown, turned upright by the stream's display
    // matrix.
    int width() const { return _width; }
    int height() const { return _height; }
    bool hasSound() const { return _sound != nullptr; }
    // Seconds, 0 when the container does not say.
    double duration() const { return _duration; }

private:
    bool openInput(const char* url, AVDictionary** options, std::string& error);
    // Opens a part of a stream (the stream, or what its container names)
    // with the stream's settings over the options given.
    int openStreamPart(AVIOContext** io, const char* url, int flags, AVDictionary** options);
    static int openContainerPart(AVFormatContext* format, AVIOContext** io, const char* url, int flags,
                                 AVDictionary** options);
    bool openStreams(std::string& error);
    bool openDecoder(int streamIndex, AVCodecContext*& context, std::string& error);
    bool receivePicture(DecodedPicture& picture, std::string& error, bool& failed);
    // How the picture in _frame is shown, after the orientation messages
    // read so far.
    VideoOrientation pictureOrientation();
    // Sends a picture packet to its decoder, its orientation messages and
    // coded sequence starts noted first.
    void sendPicturePacket(AVPacket* packet);
    bool receiveSound(DecodedSound& sound);
    bool seekStream(double seconds);
    static size_t heldSize(const AVPacket* packet);
    void dropHeldPictures();
    void close();

    struct MemorySource
    {
        const uint8_t* data = nullptr;
        size_t size = 0;
        size_t position = 0;
    };
    static int readMemory(void* opaque, uint8_t* buffer, int size);
    static int64_t seekMemory(void* opaque, int64_t offset, int whence);
    static int isInterrupted(void* opaque);

    AVFormatContext* _format = nullptr;
    AVIOContext* _io = nullptr;
    MemorySource _memory;
    // A stream's input, opened by the decoder, and what its parts are
    // opened with.
    AVIOContext* _stream = nullptr;
    StreamSettings _streamSettings;
    AVCodecContext* _picture = nullptr;
    AVCodecContext* _sound = nullptr;
    int _pictureStream = -1;
    int _soundStream = -1;
    AVPacket* _packet = nullptr;
    AVFrame* _frame = nullptr;
    SwsContext* _scaler = nullptr;
    // What the scaler draws into, kept while pictures keep their size.
    AVFrame* _scaled = nullptr;
    SwrContext* _resampler = nullptr;
    // The pictures' packets read past while the sound was read ahead.
    std::deque<AVPacket*> _heldPictures;
    size_t _heldBytes = 0;
    // The source's end was read (the sound decoder drained), and the
    // picture decoder told so after the held packets.
    bool _readEnded = false;
    bool _picturesDrained = false;
    int _width = 0;
    int _height = 0;
    // How the stream's pictures are shown, by its display matrix.
    VideoOrientation _orientation;
    // An H.264 stream's orientation messages and coded sequence starts, by
    // the time of the picture they come with, until it is decoded; the
    // length of its packets' unit sizes (0: start codes).
    struct OrientationNote
    {
        int64_t time = 0;
        bool sequenceStart = false;
        bool message = false;
        unsigned repetitionPeriod = 0;
    };
    bool _readsOrientationMessages = false;
    int _unitLengthSize = 0;
    std::deque<OrientationNote> _orientationNotes;
    // A message's orientation, held for the pictures after it.
    bool _holdsOrientation = false;
    VideoOrientation _heldOrientation;
    double _duration = 0;
    double _frameDuration = 0;
    double _lastPictureTime = -1;
    double _nextSoundTime = 0;
    int _readErrors = 0;
    // The latest seek's target until its first picture is read (-1 then),
    // where it went and how far the next try goes back.
    double _seekTarget = -1;
    double _seekLanding = 0;
    double _seekBack = 1.0;
    std::atomic<bool> _interrupted {false};
};

} // namespace kite
