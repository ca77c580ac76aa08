#pragma once
// Reads the sound files libsndfile has no decoder for, AAC in MPEG-4 files
// (.m4a, .mp4), in ADTS streams (.aac) and in CAF files, through FFmpeg's
// libraries, a block at a time as native 16-bit samples. AudioDecoder uses it
// when libsndfile refuses a file. The file is opened here and FFmpeg reads it
// through this object: FFmpeg opens no file, URL or network stream itself.
// One object reads one file, from one thread at a time.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVInputFormat;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace kite::experimental {

class FFmpegAudioDecoder
{
public:
    FFmpegAudioDecoder() = default;
    ~FFmpegAudioDecoder();
    FFmpegAudioDecoder(const FFmpegAudioDecoder&) = delete;
    FFmpegAudioDecoder& operator=(const FFmpegAudioDecoder&) = delete;

    // The calls of AudioDecoder, which hands them on for these files.
    // Open is false for a file that holds no AAC this reads, a damaged
    // header, a sample table that points past the end of the file, or a
    // first packet that does not decode.
    bool open(const std::string& path);
    void close();
    uint32_t channels() const { return _channels; }
    double sampleRate() const { return _sampleRate; }
    // The container's length, the encoder's priming and padding left out
    // where it says which, and no more than its packets hold.
    uint64_t frames() const { return _frames; }
    bool seek(uint64_t frame);
    // Reads on to frames(): the frames of packets that do not decode, also
    // the last ones, are silence.
    uint32_t read(int16_t* out, uint32_t frames);

private:
    bool openContainer();
    bool openInput(const AVInputFormat* kind);
    bool readCafPacketTable();
    bool samplesInsideFile() const;
    bool countPackets(int64_t* duration, int64_t* packets);
    bool openCodec();
    bool decodeNext();
    bool convert(const AVFrame* frame);
    bool seekTo(int64_t start);
    int64_t framesAt(int64_t timestamp) const;
    static int readPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seekFile(void* opaque, int64_t offset, int whence);

    FILE* _file = nullptr;
    int64_t _fileSize = 0;
    AVIOContext* _io = nullptr;
    AVFormatContext* _format = nullptr;
    AVCodecContext* _codec = nullptr;
    SwrContext* _converter = nullptr;
    AVPacket* _packet = nullptr;
    AVFrame* _frame = nullptr;
    int _stream = -1;

    uint32_t _channels = 0;
    double _sampleRate = 0;
    uint64_t _frames = 0;
    // What a CAF file's packet table says, at the rate of its format: the
    // frames of sound, and the frames of encoder priming ahead of them that
    // are left out (-1, 0 without a table). At the decoder's rate once the
    // first frame is decoded.
    double _tableRate = 0;
    int64_t _tableFrames = -1;
    int64_t _priming = 0;

    // The next frame read hands out.
    uint64_t _position = 0;
    // Decoded frames not handed out yet, interleaved, and the file frame of
    // the first of them (negative inside the priming).
    std::vector<int16_t> _pending;
    size_t _pendingAt = 0;
    int64_t _pendingFrame = 0;
    // The file frame of the next decoded frame; unknown after a seek until
    // a decoded frame's timestamp says.
    int64_t _decodedFrame = 0;
    bool _placeUnknown = true;
    // The last seek went to the start of the stream.
    bool _fromStart = true;
    bool _drained = false;
    bool _failed = false;
};

} // namespace kite::experimental
