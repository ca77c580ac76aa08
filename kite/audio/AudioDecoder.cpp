#include "kite/audio/AudioDecoder.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace kite::experimental {

namespace {

// libsndfile keeps the last open error in globals: opens take turns.
std::mutex s_openMutex;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]); }

// libsndfile plays a wave or CAF file whose chunks run past its end as far as
// the bytes go; such a file is taken as damaged instead, as the other readers
// take it. Files of other kinds pass.
bool chunksFit(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    uint64_t total = 0;
    if (fseeko(file, 0, SEEK_END) == 0 && ftello(file) > 0) {
        total = uint64_t(ftello(file));
    }
    auto readAt = [file](uint64_t at, uint8_t* out, size_t size) {
        return fseeko(file, off_t(at), SEEK_SET) == 0 && fread(out, 1, size, file) == size;
    };
    bool fits = true;
    uint8_t head[12];
    if (!readAt(0, head, sizeof(head))) {
        // too short for either header: libsndfile judges it
    } else if (memcmp(head + 8, "WAVE", 4) == 0 && (memcmp(head, "RIFF", 4) == 0 || memcmp(head, "RIFX", 4) == 0)) {
        bool big = head[3] == 'X';
        uint8_t chunk[8];
        for (uint64_t pos = 12; fits && pos + 8 <= total && readAt(pos, chunk, sizeof(chunk));) {
            uint64_t size = big ? be32(chunk + 4) : le32(chunk + 4);
            fits = size <= total - (pos + 8);
            pos += 8 + size + (size & 1);
        }
    } else if (memcmp(head, "caff", 4) == 0) {
        uint8_t chunk[12];
        for (uint64_t pos = 8; fits && pos + 12 <= total && readAt(pos, chunk, sizeof(chunk));) {
            uint64_t size = uint64_t(be32(chunk + 4)) << 32 | be32(chunk + 8);
            if (memcmp(chunk, "data", 4) == 0 && size == ~uint64_t(0)) {
                break; // a data chunk of unknown size runs to the end
            }
            fits = size <= total - (pos + 12);
            pos += 12 + size;
        }
    }
    fclose(file);
    return fits;
}

} // namespace

AudioDecoder::~AudioDecoder()
{
    close();
}

void AudioDecoder::close()
{
    if (_file) {
        sf_close(_file);
        _file = nullptr;
    }
    _channels = 0;
    _sampleRate = 0;
    _frames = 0;
}

bool AudioDecoder::open(const std::string& path)
{
    close();
    if (path.empty() || !chunksFit(path)) {
        return false;
    }
    SF_INFO info;
    memset(&info, 0, sizeof(info));
    {
        std::lock_guard<std::mutex> lock(s_openMutex);
        _file = sf_open(path.c_str(), SFM_READ, &info);
    }
    if (!_file) {
        return false;
    }
    if (info.channels < 1 || info.channels > 64 || !(info.samplerate >= 1 && info.samplerate < 10000000)
        || info.frames < 0) {
        close();
        return false;
    }
    // Float samples past full scale are held at full scale, not wrapped.
    sf_command(_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    _channels = uint32_t(info.channels);
    _sampleRate = info.samplerate;
    _frames = uint64_t(info.frames);
    _position = 0;
    return true;
}

bool AudioDecoder::seek(uint64_t frame)
{
    if (!_file) {
        return false;
    }
    _position = frame < _frames ? frame : _frames;
    return sf_seek(_file, sf_count_t(_position), SEEK_SET) >= 0;
}

uint32_t AudioDecoder::read(int16_t* out, uint32_t frames)
{
    if (!_file || _position >= _frames) {
        return 0;
    }
    uint64_t left = _frames - _position;
    sf_count_t got = sf_readf_short(_file, out, sf_count_t(left < frames ? left : frames));
    if (got <= 0) {
        return 0;
    }
    _position += uint64_t(got);
    return uint32_t(got);
}

} // namespace kite::experimental
