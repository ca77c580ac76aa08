#include "kite/audio/AudioDecoder.h"

#include "kite/audio/FFmpegAudioDecoder.h"
#include "kite/audio/ktCafChunks.h"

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
    auto readAt = [file](uint64_t at, uint8_t* out, size_t size) { return cafchunks::readFileAt(file, at, out, size); };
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
        fits = cafchunks::walkCafChunks(total, readAt, [](const uint8_t*, uint64_t, uint64_t) { return true; });
    }
    fclose(file);
    return fits;
}

} // namespace

AudioDecoder::AudioDecoder() = default;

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
    _aac.reset();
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
        return openAac(path);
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

// libsndfile has no AAC decoder: FFmpeg's libraries read those files.
bool AudioDecoder::openAac(const std::string& path)
{
    auto aac = std::make_unique<FFmpegAudioDecoder>();
    if (!aac->open(path)) {
        return false;
    }
    _channels = aac->channels();
    _sampleRate = aac->sampleRate();
    _frames = aac->frames();
    _position = 0;
    _aac = std::move(aac);
    return true;
}

bool AudioDecoder::seek(uint64_t frame)
{
    if (_aac) {
        return _aac->seek(frame);
    }
    if (!_file) {
        return false;
    }
    _position = frame < _frames ? frame : _frames;
    return sf_seek(_file, sf_count_t(_position), SEEK_SET) >= 0;
}

uint32_t AudioDecoder::read(int16_t* out, uint32_t frames)
{
    if (_aac) {
        return _aac->read(out, frames);
    }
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
