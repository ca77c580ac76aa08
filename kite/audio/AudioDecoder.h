#pragma once
// Reads a sound file a block at a time as native 16-bit samples, through
// libsndfile: wave (PCM, float, ADPCM, ...), AIFF, CAF, FLAC, Ogg Vorbis, Opus
// and MP3; what libsndfile refuses, through FFmpegAudioDecoder: AAC in .m4a,
// .mp4, .aac (ADTS) and .caf files. Only the headers (and an AAC file's first
// packet) are read at open; samples are decoded as they are asked for. A
// chained Ogg file (streams one after another) plays each stream in turn; a
// file whose header gives no length (an Ogg file cut short) is decoded once
// at open to count its frames.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;

namespace kite::experimental {

class FFmpegAudioDecoder;

class AudioDecoder
{
public:
    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // False for a missing file, a file of a kind it cannot read, a damaged
    // header, a wave or CAF chunk that claims more bytes than the file holds
    // or an AAC file whose samples lie past its end.
    bool open(const std::string& path);
    void close();

    uint32_t channels() const { return _channels; }
    double sampleRate() const { return _sampleRate; }
    // The length the header gives; reads stop there.
    uint64_t frames() const { return _frames; }

    // Frames past the end are clamped to the end.
    bool seek(uint64_t frame);
    // Reads up to `frames` frames as interleaved 16-bit samples; gives the
    // frames read, 0 at the end of the data or on a read error.
    uint32_t read(int16_t* out, uint32_t frames);

private:
    // One stream of a chained Ogg file: its bytes, and the frames it adds.
    struct Link
    {
        uint64_t start;
        uint64_t end;
        uint64_t firstFrame;
        uint64_t frames;
    };
    struct LinkBytes;

    bool openAac(const std::string& path);
    bool openChain(const std::string& path);
    // Opens stream `index` of the chain for reading; false for one that does
    // not open or whose channels or rate are not the first stream's. Given
    // `frames`, its length is counted there (the chain's first pass); opened
    // again, it has its length in `_links`.
    bool openLink(size_t index, uint64_t* frames = nullptr);
    // Takes the open file's sample form, from its start.
    void takeOpened(int format);
    // The open file's length in frames: its header's, or counted by decoding
    // where the header does not say (then back at its start).
    uint64_t countOpened(int64_t frames);
    int64_t readSamples(int16_t* out, uint64_t frames);
    // Moves the open file to its frame.
    bool seekOpened(uint64_t frame);

    sf_private_tag* _file = nullptr;
    std::vector<Link> _links;
    size_t _link = 0;
    std::unique_ptr<LinkBytes> _bytes;
    // Float and double samples are read as such and scaled here.
    bool _floatSamples = false;
    // The open file's seeks go by decoding (Ogg Vorbis), from the frame it
    // is at.
    bool _seekByDecoding = false;
    uint64_t _openedFrame = 0;
    std::vector<double> _floats;
    std::unique_ptr<FFmpegAudioDecoder> _aac;
    uint32_t _channels = 0;
    double _sampleRate = 0;
    uint64_t _frames = 0;
    uint64_t _position = 0;
};

} // namespace kite::experimental
