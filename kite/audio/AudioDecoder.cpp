#include "audio/AudioDecoder.h"

#include <cstring>
#include <limits>
#include <vector>

namespace kite::experimental {

namespace {

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
uint64_t be64(const uint8_t* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }

uint64_t fileSize(FILE* file)
{
    if (fseeko(file, 0, SEEK_END) != 0) {
        return 0;
    }
    off_t size = ftello(file);
    return size > 0 ? uint64_t(size) : 0;
}

bool readAt(FILE* file, uint64_t offset, void* out, size_t size)
{
    return fseeko(file, off_t(offset), SEEK_SET) == 0 && fread(out, 1, size, file) == size;
}

} // namespace

AudioDecoder::~AudioDecoder()
{
    close();
}

void AudioDecoder::close()
{
    if (_file) {
        fclose(_file);
        _file = nullptr;
    }
}

bool AudioDecoder::open(const std::string& path)
{
    close();
    _file = fopen(path.c_str(), "rb");
    if (!_file) {
        return false;
    }
    _isFloat = _bigEndian = _unsigned8 = false;
    _channels = _bytesPerSample = 0;
    bool ok = parseWave() || parseCaf();
    bool sampleOk = _isFloat ? (_bytesPerSample == 4 || _bytesPerSample == 8) : (_bytesPerSample >= 1 && _bytesPerSample <= 4);
    if (!ok || !sampleOk || _channels < 1 || _channels > 64 || !(_sampleRate >= 1 && _sampleRate < 1e7)) {
        close();
        return false;
    }
    _position = 0;
    return seek(0);
}

bool AudioDecoder::parseWave()
{
    uint8_t head[12];
    if (!readAt(_file, 0, head, sizeof(head)) || memcmp(head + 8, "WAVE", 4) != 0) {
        return false;
    }
    bool big = memcmp(head, "RIFX", 4) == 0;
    if (!big && memcmp(head, "RIFF", 4) != 0) {
        return false;
    }
    auto u16 = [big](const uint8_t* p) { return big ? be16(p) : le16(p); };
    auto u32 = [big](const uint8_t* p) { return big ? be32(p) : le32(p); };
    uint64_t total = fileSize(_file);
    uint32_t bytesPerFrame = 0;
    bool haveFormat = false;
    uint64_t pos = 12;
    while (pos + 8 <= total) {
        uint8_t chunk[8];
        if (!readAt(_file, pos, chunk, sizeof(chunk))) {
            return false;
        }
        uint64_t size = u32(chunk + 4);
        uint64_t body = pos + 8;
        if (size > total - body) {
            return false;
        }
        if (memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t f[26] = {};
            if (size < 16 || !readAt(_file, body, f, size_t(size < 26 ? size : 26))) {
                return false;
            }
            uint32_t tag = u16(f);
            if (tag == 0xFFFE && size >= 26) {
                tag = u16(f + 24);
            }
            if (tag != 1 && tag != 3) {
                return false;
            }
            _isFloat = tag == 3;
            _channels = u16(f + 2);
            _sampleRate = u32(f + 4);
            bytesPerFrame = u16(f + 12);
            haveFormat = true;
        } else if (memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat || _channels == 0 || bytesPerFrame % _channels != 0) {
                return false;
            }
            _bytesPerSample = bytesPerFrame / _channels;
            _bigEndian = big;
            _unsigned8 = true;
            _dataOffset = body;
            _frames = bytesPerFrame ? size / bytesPerFrame : 0;
            return bytesPerFrame != 0;
        }
        pos = body + size + (size & 1);
    }
    return false;
}

bool AudioDecoder::parseCaf()
{
    uint8_t head[8];
    if (!readAt(_file, 0, head, sizeof(head)) || memcmp(head, "caff", 4) != 0 || be16(head + 4) != 1) {
        return false;
    }
    uint64_t total = fileSize(_file);
    uint32_t bytesPerFrame = 0;
    bool haveFormat = false;
    uint64_t pos = 8;
    while (pos + 12 <= total) {
        uint8_t chunk[12];
        if (!readAt(_file, pos, chunk, sizeof(chunk))) {
            return false;
        }
        uint64_t size = be64(chunk + 4);
        uint64_t body = pos + 12;
        uint64_t left = total - body;
        bool isData = memcmp(chunk, "data", 4) == 0;
        if (isData && size == std::numeric_limits<uint64_t>::max()) {
            size = left; // a data chunk of unknown size runs to the end of the file
        }
        if (size > left) {
            return false;
        }
        if (memcmp(chunk, "desc", 4) == 0) {
            uint8_t d[32];
            if (size < 32 || !readAt(_file, body, d, sizeof(d))) {
                return false;
            }
            uint64_t rateBits = be64(d);
            memcpy(&_sampleRate, &rateBits, sizeof(_sampleRate));
            uint32_t flags = be32(d + 12);
            if (memcmp(d + 8, "lpcm", 4) != 0 || be32(d + 20) != 1) {
                return false;
            }
            _isFloat = (flags & 1) != 0;
            _bigEndian = (flags & 2) == 0;
            bytesPerFrame = be32(d + 16);
            _channels = be32(d + 24);
            haveFormat = true;
        } else if (isData) {
            if (!haveFormat || size < 4 || _channels == 0 || bytesPerFrame == 0 || bytesPerFrame % _channels != 0) {
                return false;
            }
            _bytesPerSample = bytesPerFrame / _channels;
            _dataOffset = body + 4; // after the edit count
            _frames = (size - 4) / bytesPerFrame;
            return true;
        }
        pos = body + size;
    }
    return false;
}

bool AudioDecoder::seek(uint64_t frame)
{
    if (!_file) {
        return false;
    }
    _position = frame < _frames ? frame : _frames;
    return fseeko(_file, off_t(_dataOffset + _position * _bytesPerSample * _channels), SEEK_SET) == 0;
}

uint32_t AudioDecoder::read(int16_t* out, uint32_t frames)
{
    if (!_file || _position >= _frames) {
        return 0;
    }
    uint64_t left = _frames - _position;
    uint32_t count = left < frames ? uint32_t(left) : frames;
    size_t bytesPerFrame = size_t(_bytesPerSample) * _channels;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // 16-bit little-endian integers are already what is wanted: read them in place.
    if (!_isFloat && _bytesPerSample == 2 && !_bigEndian) {
        size_t got = fread(out, bytesPerFrame, count, _file);
        _position += got;
        return uint32_t(got);
    }
#endif
    std::vector<uint8_t> raw(size_t(count) * bytesPerFrame);
    size_t got = fread(raw.data(), 1, raw.size(), _file) / bytesPerFrame;
    const uint8_t* p = raw.data();
    for (size_t i = 0; i < got * _channels; ++i, p += _bytesPerSample) {
        uint64_t bits = 0;
        for (uint32_t b = 0; b < _bytesPerSample; ++b) {
            bits = bits << 8 | (_bigEndian ? p[b] : p[_bytesPerSample - 1 - b]);
        }
        int16_t sample;
        if (_isFloat) {
            double value;
            if (_bytesPerSample == 4) {
                uint32_t bits32 = uint32_t(bits);
                float f;
                memcpy(&f, &bits32, sizeof(f));
                value = f;
            } else {
                memcpy(&value, &bits, sizeof(value));
            }
            value = value == value ? (value > 1 ? 1 : (value < -1 ? -1 : value)) : 0;
            sample = int16_t(value * 32767.0);
        } else if (_bytesPerSample == 1 && _unsigned8) {
            sample = int16_t((int32_t(bits) - 128) * 256);
        } else {
            int shift = 64 - int(_bytesPerSample) * 8;
            int64_t value = int64_t(bits << shift) >> shift;
            int bits16 = int(_bytesPerSample) * 8 - 16;
            sample = bits16 >= 0 ? int16_t(value >> bits16) : int16_t(value * (1 << -bits16));
        }
        out[i] = sample;
    }
    _position += got;
    return uint32_t(got);
}

} // namespace kite::experimental
