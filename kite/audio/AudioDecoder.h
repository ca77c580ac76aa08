#pragma once
// Reads a sound file a block at a time as native 16-bit samples, through
// libsndfile: wave (PCM, float, ADPCM, ...), AIFF, CAF, FLAC, Ogg Vorbis, Opus
// and MP3. AAC and other MPEG-4 audio do not open. Only the headers are read
// at open; samples are decoded as they are asked for.
#include <cstdint>
#include <string>

struct sf_private_tag;

namespace kite::experimental {

class AudioDecoder
{
public:
    AudioDecoder() = default;
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // False for a missing file, a file of a kind it cannot read, a damaged
    // header or a wave or CAF chunk that claims more bytes than the file holds.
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
    sf_private_tag* _file = nullptr;
    uint32_t _channels = 0;
    double _sampleRate = 0;
    uint64_t _frames = 0;
    uint64_t _position = 0;
};

} // namespace kite::experimental
