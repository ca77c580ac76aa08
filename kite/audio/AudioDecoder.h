#pragma once
// Reads a linear-PCM wave or CAF file a block at a time as native 16-bit
// samples, for the id-based engine's caches and streams. Only the chunk
// headers are read at open; samples come from the file as they are asked for.
#include <cstdint>
#include <cstdio>
#include <string>

namespace kite::experimental {

class AudioDecoder
{
public:
    AudioDecoder() = default;
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // False for a missing file, a file of another kind, a sample format it
    // cannot convert or chunk sizes past the end of the file.
    bool open(const std::string& path);
    void close();

    uint32_t channels() const { return _channels; }
    double sampleRate() const { return _sampleRate; }
    uint64_t frames() const { return _frames; }

    // Frames past the end are clamped to the end.
    bool seek(uint64_t frame);
    // Reads up to `frames` frames as interleaved 16-bit samples; gives the
    // frames read, 0 at the end of the data or on a read error.
    uint32_t read(int16_t* out, uint32_t frames);

private:
    bool parseWave();
    bool parseCaf();

    FILE* _file = nullptr;
    uint32_t _channels = 0;
    uint32_t _bytesPerSample = 0;
    bool _isFloat = false;
    bool _bigEndian = false;
    bool _unsigned8 = false;
    double _sampleRate = 0;
    uint64_t _dataOffset = 0;
    uint64_t _frames = 0;
    uint64_t _position = 0;
};

} // namespace kite::experimental
