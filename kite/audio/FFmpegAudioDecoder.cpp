#include "kite/audio/FFmpegAudioDecoder.h"

#include "kite/audio/ktCafChunks.h"
#include "kite/platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace kite::experimental {

namespace {

constexpr int kIoBlock = 16384;
// Reading gives up after this many packets in a row that the container
// cannot read, or decoder errors in a row with no packet taken in between.
constexpr int kMaxErrors = 64;
// The decoder needs the packet before a frame to give that frame's samples
// whole: a seek starts this many frames early.
constexpr int64_t kSeekPreroll = 4096;
// A seek this little ahead of what is decoded decodes on instead.
constexpr double kReadOnSeconds = 0.25;
// The containers and codec read: AAC in MPEG-4 files, ADTS streams and CAF.
const char* const kContainers = "mov,aac,caf";

// FFmpeg prints to the process's error stream: the decoder's callers report
// what fails, once.
void quietFFmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// A container that names another file or a URL (an MPEG-4 data reference, a
// playlist) gets nothing opened.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

} // namespace

FFmpegAudioDecoder::~FFmpegAudioDecoder()
{
    close();
}

void FFmpegAudioDecoder::close()
{
    swr_free(&_converter);
    av_frame_free(&_frame);
    av_packet_free(&_packet);
    avcodec_free_context(&_codec);
    avformat_close_input(&_format);
    if (_io) {
        av_freep(&_io->buffer);
        avio_context_free(&_io);
    }
    if (_file) {
        fclose(_file);
        _file = nullptr;
    }
    _fileSize = 0;
    _stream = -1;
    _channels = 0;
    _sampleRate = 0;
    _frames = 0;
    _tableRate = 0;
    _tableFrames = -1;
    _priming = 0;
    _position = 0;
    _pending.clear();
    _pendingAt = 0;
    _pendingFrame = 0;
    _decodedFrame = 0;
    _placeUnknown = true;
    _fromStart = true;
    _drained = false;
    _failed = false;
}

int FFmpegAudioDecoder::readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<FFmpegAudioDecoder*>(opaque);
    size_t got = fread(buffer, 1, size_t(size), self->_file);
    if (got > 0) {
        return int(got);
    }
    return ferror(self->_file) ? AVERROR(EIO) : AVERROR_EOF;
}

int64_t FFmpegAudioDecoder::seekFile(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<FFmpegAudioDecoder*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        return self->_fileSize;
    }
    if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || fseeko(self->_file, off_t(offset), whence) != 0) {
        return -1;
    }
    return int64_t(ftello(self->_file));
}

bool FFmpegAudioDecoder::open(const std::string& path)
{
    close();
    quietFFmpeg();
    _file = path.empty() ? nullptr : FileSystem::openRegularFile(path, "rb", &_fileSize);
    if (!_file || !openContainer()) {
        close();
        return false;
    }
    return true;
}

bool FFmpegAudioDecoder::openContainer()
{
    uint8_t magic[4] = {};
    const bool whole = fread(magic, 1, sizeof(magic), _file) == sizeof(magic);
    const bool caf = whole && memcmp(magic, "caff", 4) == 0;
    // An ADTS frame's sync word, MPEG layer 0: a stream of a few frames only
    // (a short effect) is too little for FFmpeg's guess by content.
    const bool adts = whole && magic[0] == 0xff && (magic[1] & 0xf6) == 0xf0;
    if (caf && !readCafPacketTable()) {
        return false;
    }
    if (fseeko(_file, 0, SEEK_SET) != 0) {
        return false;
    }

    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBlock));
    _io = buffer ? avio_alloc_context(buffer, kIoBlock, 0, this, &FFmpegAudioDecoder::readPacket, nullptr,
                                      &FFmpegAudioDecoder::seekFile)
                 : nullptr;
    if (!_io) {
        av_free(buffer);
        return false;
    }
    if (!openInput(nullptr) && !(adts && avio_seek(_io, 0, SEEK_SET) == 0 && openInput(av_find_input_format("aac")))) {
        return false;
    }
    // The first AAC stream is the sound; the others (a film's pictures) are
    // not read.
    for (unsigned i = 0; i < _format->nb_streams; ++i) {
        const AVCodecParameters* parameters = _format->streams[i]->codecpar;
        if (_stream < 0 && parameters->codec_type == AVMEDIA_TYPE_AUDIO && parameters->codec_id == AV_CODEC_ID_AAC) {
            _stream = int(i);
        } else {
            _format->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    if (_stream < 0) {
        return false;
    }
    // A stream whose header says nothing of its form (ADTS frames carry it
    // in every packet) is looked into first.
    const AVCodecParameters* parameters = _format->streams[_stream]->codecpar;
    if ((parameters->sample_rate <= 0 || parameters->ch_layout.nb_channels <= 0)
        && avformat_find_stream_info(_format, nullptr) < 0) {
        return false;
    }
    AVStream* stream = _format->streams[_stream];
    _packet = av_packet_alloc();
    _frame = av_frame_alloc();
    if (!_packet || !_frame || !samplesInsideFile()) {
        return false;
    }
    // The length the container gives, in the stream's time base; counted
    // from the packets where it gives none (an ADTS stream, whose length
    // FFmpeg only guesses from its bit rate).
    int64_t duration = _format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE ? 0 : stream->duration;
    int64_t packets = avformat_index_get_entries_count(stream);
    if (_tableFrames < 0 && (duration == AV_NOPTS_VALUE || duration <= 0) && !countPackets(&duration, &packets)) {
        return false;
    }

    if (!openCodec()) {
        return false;
    }

    // The first frame says what the decoder gives: the rate and channels
    // of the container may be the core's of a stream that doubles its rate.
    if (!decodeNext()) {
        return false;
    }
    // A packet's frames: the decoder's frame length (the first frame decoded
    // may be cut by an edit list or the priming), twice the core's when the
    // stream doubles the container's rate.
    uint64_t packetFrames = uint64_t(std::max(_codec->frame_size, stream->codecpar->frame_size));
    if (packetFrames > 0 && stream->codecpar->sample_rate > 0 && _sampleRate == 2.0 * stream->codecpar->sample_rate) {
        packetFrames *= 2;
    }
    packetFrames = std::max<uint64_t>(packetFrames, _pending.size() / _channels);
    _frames = uint64_t(std::max<int64_t>(0, _tableFrames >= 0 ? _tableFrames : framesAt(duration)));
    // No more than the packets hold, whatever the container claims.
    if (packets > 0 && packetFrames > 0 && uint64_t(packets) <= std::numeric_limits<uint64_t>::max() / packetFrames) {
        _frames = std::min(_frames, uint64_t(packets) * packetFrames);
    }
    _position = 0;
    return _frames > 0;
}

// A decoder of the stream as it is at its start: nothing of what it decoded
// before is left in it.
bool FFmpegAudioDecoder::openCodec()
{
    avcodec_free_context(&_codec);
    const AVStream* stream = _format->streams[_stream];
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    _codec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!_codec || avcodec_parameters_to_context(_codec, stream->codecpar) < 0) {
        return false;
    }
    _codec->pkt_timebase = stream->time_base;
    _codec->thread_count = 1;
    return avcodec_open2(_codec, codec, nullptr) >= 0;
}

// Opens the container over the file's bytes: of the given kind, or of the
// one FFmpeg finds among the kinds read here.
bool FFmpegAudioDecoder::openInput(const AVInputFormat* kind)
{
    _format = avformat_alloc_context();
    if (!_format) {
        return false;
    }
    _format->pb = _io;
    _format->flags |= AVFMT_FLAG_CUSTOM_IO;
    _format->io_open = &refuseNestedOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kContainers, 0);
    av_dict_set(&options, "codec_whitelist", "aac", 0);
    const int result = avformat_open_input(&_format, nullptr, kind, &options);
    av_dict_free(&options);
    return result >= 0; // on failure the context is freed
}

bool FFmpegAudioDecoder::readCafPacketTable()
{
    auto readAt = [this](uint64_t at, uint8_t* out, size_t size) { return cafchunks::readFileAt(_file, at, out, size); };
    uint8_t desc[32] = {};
    uint8_t table[24] = {};
    bool haveDesc = false;
    uint64_t tableAt = 0, tableSize = 0, dataSize = 0;
    bool haveTable = false;
    const bool fits = cafchunks::walkCafChunks(uint64_t(_fileSize), readAt, [&](const uint8_t* type, uint64_t body, uint64_t size) {
        if (memcmp(type, "desc", 4) == 0 && size >= sizeof(desc)) {
            haveDesc = readAt(body, desc, sizeof(desc));
        } else if (memcmp(type, "pakt", 4) == 0 && size >= sizeof(table)) {
            haveTable = readAt(body, table, sizeof(table));
            tableAt = body + sizeof(table);
            tableSize = size - sizeof(table);
        } else if (memcmp(type, "data", 4) == 0) {
            dataSize = size >= 4 ? size - 4 : 0; // after the edit count
        }
        return true;
    });
    if (!fits || !haveDesc || memcmp(desc + 8, "aac ", 4) != 0) {
        return false;
    }
    uint64_t rateBits = cafchunks::readBE64(desc);
    memcpy(&_tableRate, &rateBits, sizeof(_tableRate));
    if (!haveTable) {
        return true; // FFmpeg reads what it can without one
    }
    const uint64_t bytesPerPacket = cafchunks::readBE32(desc + 16);
    const uint64_t framesPerPacket = cafchunks::readBE32(desc + 20);
    const uint64_t packets = cafchunks::readBE64(table);
    const uint64_t valid = cafchunks::readBE64(table + 8);
    const uint64_t priming = cafchunks::readBE32(table + 16);
    const uint64_t remainder = cafchunks::readBE32(table + 20);
    // Each packet of varying size or length has its entry in the table, of
    // a byte at least; packets of one size lie in the data.
    const uint64_t room = bytesPerPacket && framesPerPacket ? dataSize / bytesPerPacket : tableSize;
    if (packets > room || valid > uint64_t(std::numeric_limits<int64_t>::max() / 4) || priming > 0x7fffffff
        || remainder > 0x7fffffff) {
        return false;
    }
    std::vector<uint8_t> entries(static_cast<size_t>(tableSize));
    if (!entries.empty() && !readAt(tableAt, entries.data(), entries.size())) {
        return false;
    }
    size_t at = 0;
    auto next = [&](uint64_t* value) {
        *value = 0;
        for (int i = 0; i < 9 && at < entries.size(); ++i) {
            const uint8_t byte = entries[at++];
            *value = *value << 7 | (byte & 0x7f);
            if (!(byte & 0x80)) {
                return true;
            }
        }
        return false;
    };
    // The packets lie inside the data chunk and hold the frames the table
    // counts.
    uint64_t bytes = 0, frames = 0;
    for (uint64_t i = 0; i < packets; ++i) {
        uint64_t size = bytesPerPacket, length = framesPerPacket;
        if ((!bytesPerPacket && !next(&size)) || (!framesPerPacket && !next(&length)) || size > dataSize - bytes
            || length > std::numeric_limits<uint64_t>::max() - frames) {
            return false;
        }
        bytes += size;
        frames += length;
    }
    if (valid + priming + remainder > frames) {
        return false;
    }
    _tableFrames = int64_t(valid);
    _priming = int64_t(priming);
    return true;
}

bool FFmpegAudioDecoder::samplesInsideFile() const
{
    AVStream* stream = _format->streams[_stream];
    const int count = avformat_index_get_entries_count(stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry->pos < 0 || entry->pos > _fileSize || entry->size > _fileSize - entry->pos) {
            return false;
        }
    }
    return true;
}

bool FFmpegAudioDecoder::countPackets(int64_t* duration, int64_t* packets)
{
    int64_t total = 0, count = 0;
    for (int errors = 0; errors < kMaxErrors;) {
        int result = av_read_frame(_format, _packet);
        if (result < 0) {
            if (result == AVERROR_EOF || avio_feof(_format->pb)) {
                break;
            }
            ++errors;
            continue;
        }
        errors = 0;
        if (_packet->stream_index == _stream && _packet->duration > 0
            && _packet->duration < std::numeric_limits<int64_t>::max() / 2 - total) {
            total += _packet->duration;
            ++count;
        }
        av_packet_unref(_packet);
    }
    *duration = total;
    *packets = count;
    return total > 0 && seekTo(0);
}

int64_t FFmpegAudioDecoder::framesAt(int64_t timestamp) const
{
    // A time past any length a file holds is held there, so that counts of
    // frames from it never overflow (FFmpeg gives INT64_MIN for one that
    // does not fit).
    constexpr int64_t kFar = int64_t(1) << 52;
    const AVRational timeBase = _format->streams[_stream]->time_base;
    const int64_t frames = av_rescale_q(timestamp, timeBase, AVRational {1, int(_sampleRate)});
    return std::max(-kFar, std::min(kFar, frames));
}

bool FFmpegAudioDecoder::decodeNext()
{
    // A packet that does not decode is passed over, however many follow it:
    // the decoder takes up again at the next one that does.
    int errors = 0, readErrors = 0;
    // No decoder: a new one at a seek to the start could not be made.
    while (_codec && !_failed && errors < kMaxErrors) {
        int result = avcodec_receive_frame(_codec, _frame);
        if (result == 0) {
            // A frame of another rate or channel count than the first (an
            // ADTS header damaged) is passed over as one that does not
            // decode: silence in its place, read on or after a seek.
            if (_converter
                && (uint32_t(_frame->ch_layout.nb_channels) != _channels || _frame->sample_rate != int(_sampleRate))) {
                av_frame_unref(_frame);
                continue;
            }
            const bool taken = convert(_frame);
            av_frame_unref(_frame);
            if (taken) {
                return true;
            }
            _failed = true;
            return false;
        }
        if (result == AVERROR_EOF) {
            return false;
        }
        if (result != AVERROR(EAGAIN)) {
            ++errors; // a frame that does not decode: on to the next
            continue;
        }
        if (_drained) {
            return false;
        }
        result = av_read_frame(_format, _packet);
        if (result < 0) {
            if (result == AVERROR_EOF || avio_feof(_format->pb) || ++readErrors >= kMaxErrors) {
                // What the decoder still holds comes out before the end.
                avcodec_send_packet(_codec, nullptr);
                _drained = true;
            }
            continue;
        }
        readErrors = 0;
        if (_packet->stream_index == _stream) {
            // Taken in, whether or not it decodes.
            avcodec_send_packet(_codec, _packet);
            errors = 0;
        }
        av_packet_unref(_packet);
    }
    _failed = true;
    return false;
}

bool FFmpegAudioDecoder::convert(const AVFrame* frame)
{
    const int channels = frame->ch_layout.nb_channels;
    if (!_converter) {
        // The first frame: what every later one must be.
        if (channels < 1 || channels > 64 || !(frame->sample_rate >= 1 && frame->sample_rate < 10000000)
            || swr_alloc_set_opts2(&_converter, const_cast<AVChannelLayout*>(&frame->ch_layout), AV_SAMPLE_FMT_S16,
                                   frame->sample_rate, const_cast<AVChannelLayout*>(&frame->ch_layout),
                                   AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr)
                < 0
            || swr_init(_converter) < 0) {
            return false;
        }
        _channels = uint32_t(channels);
        _sampleRate = frame->sample_rate;
        if (_tableRate > 0 && _tableRate != _sampleRate) {
            // A packet table counts at its format's rate: the core's, when
            // the stream doubles it. Any other belongs to no rate it has.
            if (_tableRate * 2 != _sampleRate) {
                return false;
            }
            _priming *= 2;
            _tableFrames = _tableFrames >= 0 ? _tableFrames * 2 : -1;
        }
    }
    // Every frame's time tells where it starts: a packet that did not decode
    // leaves its place to silence instead of moving the later sound early,
    // so reading on and seeking give the same samples at the same place.
    // Only a stream without times goes by the frames decoded before it.
    const int64_t time = frame->best_effort_timestamp;
    if (time != AV_NOPTS_VALUE) {
        _decodedFrame = framesAt(time) - _priming;
    } else if (_placeUnknown) {
        if (!_fromStart) {
            return false; // after a seek the place is not known
        }
        _decodedFrame = -_priming;
    }
    _placeUnknown = false;
    _pending.resize(size_t(frame->nb_samples) * _channels);
    _pendingAt = 0;
    _pendingFrame = _decodedFrame;
    uint8_t* out = reinterpret_cast<uint8_t*>(_pending.data());
    const int got = frame->nb_samples > 0 ? swr_convert(_converter, &out, frame->nb_samples,
                                                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples)
                                          : 0;
    if (got < 0) {
        return false;
    }
    _pending.resize(size_t(got) * _channels);
    _decodedFrame += got;
    return true;
}

bool FFmpegAudioDecoder::seek(uint64_t frame)
{
    if (!_format) {
        return false;
    }
    _position = std::min(frame, _frames);
    const int64_t target = int64_t(_position);
    // Inside what is decoded, or a little ahead of it: decoded on to.
    if (!_placeUnknown && !_failed && target >= _pendingFrame && target - _decodedFrame < int64_t(_sampleRate * kReadOnSeconds)) {
        return true;
    }
    return seekTo(target + _priming - kSeekPreroll);
}

// Seeks the container to the packet at or before the decoded frame `start`
// (the start of the stream when it is not past it); the first frame decoded
// then places the sound by its time.
bool FFmpegAudioDecoder::seekTo(int64_t start)
{
    AVStream* stream = _format->streams[_stream];
    bool sought = start > 0 && av_seek_frame(_format, _stream, av_rescale_q(start, AVRational {1, int(_sampleRate)}, stream->time_base), AVSEEK_FLAG_BACKWARD) >= 0;
    _fromStart = !sought;
    if (!sought) {
        const AVIndexEntry* first = avformat_index_get_entry(stream, 0);
        const int64_t time = first ? first->timestamp : stream->start_time != AV_NOPTS_VALUE ? stream->start_time
                                                                                             : 0;
        sought = av_seek_frame(_format, _stream, time, AVSEEK_FLAG_BACKWARD) >= 0
            || av_seek_frame(_format, _stream, 0, AVSEEK_FLAG_BYTE) >= 0;
    }
    // After a flush the decoder still holds some of what it decoded (the
    // first frame after it comes out a little different), which the preroll
    // of a seek decodes away; at the start there is no preroll, and a new
    // decoder gives the samples opening gave.
    if (_codec && _fromStart) {
        sought = sought && openCodec();
    } else if (_codec) {
        avcodec_flush_buffers(_codec);
    }
    _pending.clear();
    _pendingAt = 0;
    _drained = false;
    _failed = !sought;
    _placeUnknown = true;
    return sought;
}

uint32_t FFmpegAudioDecoder::read(int16_t* out, uint32_t frames)
{
    if (!_format || _position >= _frames) {
        return 0;
    }
    const uint64_t wanted = std::min<uint64_t>(frames, _frames - _position);
    uint64_t done = 0;
    while (done < wanted) {
        const int64_t pendingFrames = int64_t((_pending.size() - _pendingAt) / _channels);
        const int64_t position = int64_t(_position);
        if (pendingFrames == 0 || _pendingFrame + pendingFrames <= position) {
            _pending.clear();
            _pendingAt = 0;
            if (decodeNext()) {
                continue;
            }
            // The packets left do not decode: their frames are silence, as a
            // refused packet's are in the middle, so the sound keeps the
            // length it was opened with, read on or after a seek.
            std::fill_n(out + done * _channels, (wanted - done) * _channels, int16_t(0));
            _position += wanted - done;
            done = wanted;
            break;
        }
        if (_pendingFrame < position) {
            // Before the place asked for: the preroll of a seek, the priming.
            _pendingAt += size_t(position - _pendingFrame) * _channels;
            _pendingFrame = position;
            continue;
        }
        uint64_t count = std::min<uint64_t>(wanted - done, uint64_t(pendingFrames));
        if (_pendingFrame > position) {
            // A seek that landed past its place: silence up to the sound.
            count = std::min<uint64_t>(wanted - done, uint64_t(_pendingFrame - position));
            std::fill_n(out + done * _channels, count * _channels, int16_t(0));
        } else {
            std::copy_n(_pending.data() + _pendingAt, count * _channels, out + done * _channels);
            _pendingAt += count * _channels;
            _pendingFrame += int64_t(count);
        }
        _position += count;
        done += count;
    }
    return uint32_t(done);
}

} // namespace kite::experimental
