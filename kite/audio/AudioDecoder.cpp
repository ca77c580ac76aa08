#include "kite/audio/AudioDecoder.h"

#include "kite/audio/FFmpegAudioDecoder.h"
#include "kite/audio/ktCafChunks.h"
#include "kite/platform/FileSystem.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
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

// The byte ranges of the streams of a chained Ogg file, one after another:
// each begins at a page that begins a stream, after pages that do not (the
// first pages of streams laid side by side begin one range). Whatever
// follows the last whole page stays with the last range.
std::vector<std::pair<uint64_t, uint64_t>> oggLinks(FILE* file, uint64_t total)
{
    std::vector<std::pair<uint64_t, uint64_t>> links;
    uint8_t header[27 + 255];
    bool beginning = false;
    for (uint64_t pos = 0; pos + 27 <= total && cafchunks::readFileAt(file, pos, header, 27) && memcmp(header, "OggS", 4) == 0;) {
        const size_t segments = header[26];
        if (!cafchunks::readFileAt(file, pos + 27, header + 27, segments)) {
            break;
        }
        uint64_t body = 0;
        for (size_t i = 0; i < segments; ++i) {
            body += header[27 + i];
        }
        const bool begins = (header[5] & 2) != 0;
        if (begins && !beginning) {
            if (!links.empty()) {
                links.back().second = pos;
            }
            links.emplace_back(pos, total);
        }
        beginning = begins;
        pos += 27 + segments + body;
    }
    return links;
}

} // namespace

// A stream of a chained file as libsndfile reads it: the file's bytes from
// `start`, `size` of them.
struct AudioDecoder::LinkBytes
{
    FILE* file = nullptr;
    int64_t start = 0;
    int64_t size = 0;
    int64_t at = 0;

    ~LinkBytes()
    {
        if (file) {
            fclose(file);
        }
    }

    static sf_count_t length(void* self) { return static_cast<LinkBytes*>(self)->size; }
    static sf_count_t tell(void* self) { return static_cast<LinkBytes*>(self)->at; }
    static sf_count_t seek(sf_count_t offset, int whence, void* opaque)
    {
        auto* self = static_cast<LinkBytes*>(opaque);
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? self->at
                                                                         : self->size;
        if (offset < -self->size || offset > self->size) {
            return -1;
        }
        const int64_t at = base + offset;
        if (at < 0 || at > self->size) {
            return -1;
        }
        self->at = at;
        return at;
    }
    static sf_count_t read(void* out, sf_count_t count, void* opaque)
    {
        auto* self = static_cast<LinkBytes*>(opaque);
        const int64_t wanted = std::min<int64_t>(count, self->size - self->at);
        if (wanted <= 0 || fseeko(self->file, off_t(self->start + self->at), SEEK_SET) != 0) {
            return 0;
        }
        const size_t got = fread(out, 1, size_t(wanted), self->file);
        self->at += int64_t(got);
        return sf_count_t(got);
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
};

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
    _links.clear();
    _link = 0;
    _bytes.reset();
    _floatSamples = false;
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
    _channels = uint32_t(info.channels);
    _sampleRate = info.samplerate;
    _position = 0;
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG && openChain(path)) {
        return true;
    }
    if (!_file) {
        close(); // a chain none of whose streams opens
        return false;
    }
    takeOpened(info.format);
    _frames = countOpened(info.frames);
    return true;
}

void AudioDecoder::takeOpened(int format)
{
    // Float samples past full scale are held at full scale, not wrapped.
    sf_command(_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const int samples = format & SF_FORMAT_SUBMASK;
    _floatSamples = samples == SF_FORMAT_FLOAT || samples == SF_FORMAT_DOUBLE;
    _seekByDecoding = samples == SF_FORMAT_VORBIS;
    _openedFrame = 0;
}

uint64_t AudioDecoder::countOpened(int64_t frames)
{
    if (frames != SF_COUNT_MAX) {
        return uint64_t(frames);
    }
    // libsndfile's "not known" (an Ogg file cut short): the frames that decode.
    std::vector<int16_t> block(size_t(4096) * _channels);
    for (int64_t got; (got = readSamples(block.data(), 4096)) > 0;) {
    }
    const uint64_t counted = _openedFrame;
    return seekOpened(0) ? counted : 0;
}

// libsndfile's seeks in Ogg Vorbis land off their target, by hundreds of
// frames: there the file is decoded to its target instead, on from where it
// is, or from its start for a target behind it.
bool AudioDecoder::seekOpened(uint64_t frame)
{
    if (!_seekByDecoding || frame == 0) {
        if (sf_seek(_file, sf_count_t(frame), SEEK_SET) < 0) {
            return false;
        }
        _openedFrame = frame;
        return true;
    }
    if (frame < _openedFrame && !seekOpened(0)) {
        return false;
    }
    std::vector<int16_t> block(size_t(4096) * _channels);
    while (_openedFrame < frame) {
        if (readSamples(block.data(), std::min<uint64_t>(4096, frame - _openedFrame)) <= 0) {
            return false;
        }
    }
    return true;
}

// Each stream of a chained Ogg file through libsndfile on its own bytes, in
// turn; libsndfile reads only the first. A stream of another rate or channel
// count, or one that does not open, ends the sound there. False, leaving the
// file as opened, for a file of one stream.
bool AudioDecoder::openChain(const std::string& path)
{
    int64_t size = 0;
    FILE* file = FileSystem::openRegularFile(path, "rb", &size);
    const std::vector<std::pair<uint64_t, uint64_t>> ranges = file && size > 0 ? oggLinks(file, uint64_t(size))
                                                                               : std::vector<std::pair<uint64_t, uint64_t>>();
    if (ranges.size() < 2) {
        if (file) {
            fclose(file);
        }
        return false;
    }
    sf_close(_file);
    _file = nullptr;
    _bytes = std::make_unique<LinkBytes>();
    _bytes->file = file;
    uint64_t first = 0;
    for (const auto& [start, end] : ranges) {
        _links.push_back({start, end, first, 0});
        uint64_t frames = 0;
        if (!openLink(_links.size() - 1, &frames) || frames > std::numeric_limits<uint64_t>::max() / 2 - first) {
            _links.pop_back();
            break;
        }
        _links.back().frames = frames;
        first += frames;
    }
    _frames = first;
    return !_links.empty() && openLink(0);
}

bool AudioDecoder::openLink(size_t index, uint64_t* frames)
{
    if (_file) {
        sf_close(_file);
        _file = nullptr;
    }
    const Link& link = _links[index];
    _bytes->start = int64_t(link.start);
    _bytes->size = int64_t(link.end - link.start);
    _bytes->at = 0;
    SF_VIRTUAL_IO io = {&LinkBytes::length, &LinkBytes::seek, &LinkBytes::read, &LinkBytes::write, &LinkBytes::tell};
    SF_INFO info;
    memset(&info, 0, sizeof(info));
    {
        std::lock_guard<std::mutex> lock(s_openMutex);
        _file = sf_open_virtual(&io, SFM_READ, &info, _bytes.get());
    }
    _link = index;
    // Checked before anything is read: the reads fill blocks of the first
    // stream's channel count.
    if (_file && (info.frames < 0 || info.channels != int(_channels) || info.samplerate != int(_sampleRate))) {
        sf_close(_file);
        _file = nullptr;
    }
    if (!_file) {
        return false;
    }
    takeOpened(info.format);
    if (frames) {
        *frames = countOpened(info.frames);
    }
    return true;
}

// libsndfile's reading of float samples as 16-bit ones does not scale them
// unless asked, and then by the file's loudest sample: they are read as they
// are and scaled here as other decoders scale them, 1.0 to 32768, rounded to
// the nearest and held at full scale.
int64_t AudioDecoder::readSamples(int16_t* out, uint64_t frames)
{
    if (!_floatSamples) {
        const sf_count_t got = sf_readf_short(_file, out, sf_count_t(frames));
        _openedFrame += got > 0 ? uint64_t(got) : 0;
        return got;
    }
    constexpr uint64_t kBlock = 4096;
    _floats.resize(size_t(kBlock) * _channels);
    uint64_t done = 0;
    while (done < frames) {
        const sf_count_t got = sf_readf_double(_file, _floats.data(), sf_count_t(std::min(kBlock, frames - done)));
        if (got <= 0) {
            break;
        }
        int16_t* to = out + done * _channels;
        for (size_t i = 0; i < size_t(got) * _channels; ++i) {
            const double value = _floats[i] * 32768.0;
            const double held = value == value ? std::min(32767.0, std::max(-32768.0, value)) : 0.0;
            to[i] = int16_t(std::lrint(held));
        }
        done += uint64_t(got);
    }
    _openedFrame += done;
    return int64_t(done);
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
    if (!_file && _links.empty()) {
        return false;
    }
    _position = frame < _frames ? frame : _frames;
    if (_links.empty()) {
        return seekOpened(_position);
    }
    size_t index = 0;
    while (index + 1 < _links.size() && _position >= _links[index].firstFrame + _links[index].frames) {
        ++index;
    }
    if ((index != _link || !_file) && !openLink(index)) {
        return false;
    }
    return seekOpened(_position - _links[index].firstFrame);
}

uint32_t AudioDecoder::read(int16_t* out, uint32_t frames)
{
    if (_aac) {
        return _aac->read(out, frames);
    }
    uint32_t done = 0;
    while (_file && done < frames && _position < _frames) {
        const uint64_t end = _links.empty() ? _frames : _links[_link].firstFrame + _links[_link].frames;
        if (_position >= end) {
            // The next stream of a chain, from its start.
            if (_link + 1 >= _links.size() || !openLink(_link + 1)) {
                break;
            }
            continue;
        }
        const int64_t got = readSamples(out + size_t(done) * _channels, std::min<uint64_t>(frames - done, end - _position));
        if (got <= 0) {
            break;
        }
        _position += uint64_t(got);
        done += uint32_t(got);
    }
    return done;
}

} // namespace kite::experimental
