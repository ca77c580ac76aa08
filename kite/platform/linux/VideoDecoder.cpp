#include "kite/platform/linux/VideoDecoder.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace kite {

namespace {

constexpr int kMemoryBlock = 4096;
// The orientation notes kept for pictures not yet decoded.
constexpr size_t kMaxOrientationNotes = 64;
// Reading gives up after this many unreadable packets in a row.
constexpr int kMaxReadErrors = 64;

// FFmpeg's input layer says why a source failed only in its log ("Peer
// certificate failed verification", "Stream ends prematurely at ..."): the
// log prints nothing, and the latest error line of the input layer on each
// thread is kept for its decoder's failure.
thread_local std::string t_ffmpegComplaint;

void keepFFmpegComplaint(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_ERROR || !context)
        return;
    const AVClass* kind = *static_cast<const AVClass* const*>(context);
    if (!kind || !kind->class_name || std::strcmp(kind->class_name, "URLContext") != 0)
        return;
    char text[512];
    vsnprintf(text, sizeof(text), format, arguments);
    size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        --length;
    if (length > 0)
        t_ffmpegComplaint.assign(text, length);
}

std::string ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof(text));
    if (t_ffmpegComplaint.empty())
        return text;
    return std::string(text) + " (" + t_ffmpegComplaint + ")";
}

// A source reads no network and no other protocol, also where a playlist
// inside it names one.
AVDictionary* onlyLocalFiles()
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    return options;
}

// A stream reads http and https only (https over tls over tcp): a redirect
// or a playlist naming file:, concat:, subfile: or any other protocol is
// refused by FFmpeg itself. The list is also the container's, for what it
// opens itself.
constexpr const char* kStreamProtocols = "http,https,tls,tcp";

// What every part of a stream is opened with: the stream itself and every
// resource its container names (a playlist's segments and keys), which
// FFmpeg's playlist readers would open without the TLS settings.
void addStreamOptions(AVDictionary** options, const VideoDecoder::StreamSettings& settings)
{
    const int64_t timeout = static_cast<int64_t>(settings.timeoutMilliseconds) * 1000;
    av_dict_set(options, "protocol_whitelist", kStreamProtocols, 0);
    // Every read (and the connection's, through tcp's own timeout, also its
    // opening) gives up after the timeout; a stream cut short is not fetched
    // again.
    av_dict_set_int(options, "rw_timeout", timeout, 0);
    av_dict_set_int(options, "timeout", timeout, 0);
    av_dict_set_int(options, "reconnect", 0, 0);
    av_dict_set_int(options, "max_redirects", settings.maxRedirects, 0);
    av_dict_set_int(options, "tls_verify", 1, 0);
    if (!settings.caFile.empty())
        av_dict_set(options, "ca_file", settings.caFile.c_str(), 0);
    else
        av_dict_set(options, "ca_file", nullptr, 0);
}

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (text.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// http:// or https:// with no white space or control character, which the
// request line would carry to the server as further header lines.
bool isStreamURL(const std::string& url)
{
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://"))
        return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f')
            return false;
    return true;
}

// How a display matrix shows a picture, as a phone records its upright video
// (stored sideways, turned when shown) or a front camera its mirrored one:
// a point (p, q) of the stored picture is shown at (a p + c q, b p + d q),
// rows running down, so each axis of the shown picture is one of the stored
// one's, maybe the other way. This is FFmpeg's own player's reading: the
// mirror, then the turn. A matrix that is no such permutation within a
// degree (a turn by no quarter, a shear) is shown as stored.
VideoOrientation orientationOf(const uint8_t* matrix, size_t size)
{
    VideoOrientation orientation;
    if (!matrix || size < 9 * sizeof(int32_t))
        return orientation;
    int32_t values[9];
    std::memcpy(values, matrix, sizeof(values));
    const double a = values[0], b = values[1], c = values[3], d = values[4];
    const double across = std::hypot(a, c), down = std::hypot(b, d);
    if (across <= 0 || down <= 0)
        return orientation;
    const double slack = std::sin(std::acos(-1.0) / 180);
    if (std::fabs(b) < slack * down && std::fabs(c) < slack * across) {
        orientation.mirrorX = a < 0;
        orientation.mirrorY = d < 0;
    } else if (std::fabs(a) < slack * across && std::fabs(d) < slack * down) {
        orientation.transposed = true;
        orientation.mirrorX = c < 0;
        orientation.mirrorY = b < 0;
    }
    return orientation;
}

// Copies a picture of width x height RGBA pixels (rows stride bytes apart)
// into out as orientation shows it, rows top first and packed.
void copyOriented(const uint8_t* from, int stride, int width, int height, const VideoOrientation& orientation,
                  uint8_t* out)
{
    // Row by row where rows stay whole (as stored, or upside down).
    if (!orientation.transposed && !orientation.mirrorX) {
        for (int y = 0; y < height; ++y) {
            const int outY = orientation.mirrorY ? height - 1 - y : y;
            std::memcpy(out + static_cast<size_t>(outY) * width * 4, from + static_cast<ptrdiff_t>(y) * stride,
                        static_cast<size_t>(width) * 4);
        }
        return;
    }
    const int outWidth = orientation.transposed ? height : width;
    const int outHeight = orientation.transposed ? width : height;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = from + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            int outX = orientation.transposed ? y : x, outY = orientation.transposed ? x : y;
            if (orientation.mirrorX)
                outX = outWidth - 1 - outX;
            if (orientation.mirrorY)
                outY = outHeight - 1 - outY;
            std::memcpy(out + (static_cast<size_t>(outY) * outWidth + outX) * 4, row + x * 4, 4);
        }
    }
}

// Reads an H.264 bit string: bits, and unsigned Exp-Golomb numbers; past its
// end it reads zeros and says so.
class H264Bits
{
public:
    H264Bits(const uint8_t* data, size_t size)
        : _data(data)
        , _size(size)
    {
    }

    unsigned bit()
    {
        if (_position >= _size * 8) {
            _overrun = true;
            return 0;
        }
        const unsigned value = (_data[_position / 8] >> (7 - _position % 8)) & 1;
        ++_position;
        return value;
    }

    void skip(unsigned count)
    {
        while (count-- > 0)
            bit();
    }

    unsigned number()
    {
        unsigned zeros = 0;
        while (bit() == 0 && !_overrun) {
            if (++zeros > 31) {
                _overrun = true;
                return 0;
            }
        }
        unsigned value = 0;
        for (unsigned i = 0; i < zeros; ++i)
            value = value << 1 | bit();
        return static_cast<unsigned>((uint64_t(1) << zeros) - 1 + value);
    }

    bool overrun() const { return _overrun; }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _position = 0;
    bool _overrun = false;
};

constexpr int kH264IDRSlice = 5;
constexpr int kH264SEI = 6;
constexpr unsigned kH264DisplayOrientation = 47;

// The display orientation message among an SEI unit's messages (its bytes
// after the unit's header): found, with its repetition period (0 for a
// cancelled orientation, which holds nothing).
bool readH264OrientationMessage(const uint8_t* unit, size_t size, unsigned& repetitionPeriod)
{
    // The message bytes without the start code emulation guards (00 00 03).
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && unit[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = unit[i] == 0 ? zeros + 1 : 0;
        bytes.push_back(unit[i]);
    }
    size_t at = 0;
    // The trailing bits are a lone 0x80.
    while (at + 1 < bytes.size()) {
        unsigned type = 0, length = 0;
        while (at < bytes.size() && bytes[at] == 0xff)
            type += 0xff, ++at;
        if (at >= bytes.size())
            return false;
        type += bytes[at++];
        while (at < bytes.size() && bytes[at] == 0xff)
            length += 0xff, ++at;
        if (at >= bytes.size())
            return false;
        length += bytes[at++];
        if (length > bytes.size() - at)
            return false;
        if (type == kH264DisplayOrientation) {
            H264Bits bits(bytes.data() + at, length);
            const bool cancelled = bits.bit() != 0;
            repetitionPeriod = 0;
            if (!cancelled) {
                // Its mirrors and its turn, which FFmpeg's decoder gives the
                // picture as a display matrix.
                bits.skip(2 + 16);
                repetitionPeriod = bits.number();
            }
            return !bits.overrun();
        }
        at += length;
    }
    return false;
}

// Visits the units (NAL units) of an H.264 packet: each unit's bytes after
// its size (lengthSize bytes), or between start codes (lengthSize 0).
template <typename Visit>
void forEachH264Unit(const uint8_t* data, size_t size, int lengthSize, Visit visit)
{
    size_t at = 0;
    if (lengthSize > 0) {
        while (size - at > static_cast<size_t>(lengthSize)) {
            size_t length = 0;
            for (int i = 0; i < lengthSize; ++i)
                length = length << 8 | data[at++];
            if (length == 0 || length > size - at)
                return;
            visit(data + at, length);
            at += length;
        }
        return;
    }
    // The position after the next start code (00 00 01) from at, or size.
    auto after = [&](size_t from) {
        for (size_t i = from; i + 2 < size; ++i)
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
                return i + 3;
        return size;
    };
    for (size_t start = after(0); start < size;) {
        const size_t next = after(start);
        size_t end = next == size ? size : next - 3;
        while (end > start && data[end - 1] == 0)
            --end;
        if (end > start)
            visit(data + start, end - start);
        start = next;
    }
}

} // namespace

VideoDecoder::VideoDecoder()
{
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback(&keepFFmpegComplaint);
    });
}

VideoDecoder::~VideoDecoder()
{
    close();
}

void VideoDecoder::close()
{
    dropHeldPictures();
    _orientation = VideoOrientation();
    _readsOrientationMessages = false;
    _unitLengthSize = 0;
    _orientationNotes.clear();
    _holdsOrientation = false;
    sws_freeContext(_scaler);
    _scaler = nullptr;
    av_frame_free(&_scaled);
    swr_free(&_resampler);
    av_frame_free(&_frame);
    av_packet_free(&_packet);
    avcodec_free_context(&_picture);
    avcodec_free_context(&_sound);
    avformat_close_input(&_format);
    if (_io) {
        av_freep(&_io->buffer);
        avio_context_free(&_io);
    }
    avio_closep(&_stream);
}

bool VideoDecoder::openFile(const std::string& path, std::string& error)
{
    close();
    if (path.empty()) {
        error = "no such file";
        return false;
    }
    AVDictionary* options = onlyLocalFiles();
    const bool opened = openInput(path.c_str(), &options, error);
    av_dict_free(&options);
    return opened;
}

bool VideoDecoder::openURL(const std::string& url, const StreamSettings& settings, std::string& error)
{
    close();
    if (!isStreamURL(url)) {
        error = "not an http or https URL";
        return false;
    }
    // FFmpeg names its protocols in lower case; a scheme may be in either.
    std::string named = url;
    for (size_t i = 0; i < named.size() && named[i] != ':'; ++i)
        named[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(named[i])));
    _streamSettings = settings;
    // The stream is opened here, not by the container, so that a read that
    // broke off while the container was being opened still tells why.
    t_ffmpegComplaint.clear();
    int result = openStreamPart(&_stream, named.c_str(), AVIO_FLAG_READ, nullptr);
    if (result < 0) {
        error = ffmpegError(result);
        return false;
    }
    _format = avformat_alloc_context();
    if (!_format) {
        error = "out of memory";
        return false;
    }
    _format->pb = _stream;
    _format->flags |= AVFMT_FLAG_CUSTOM_IO;
    _format->opaque = this;
    _format->io_open = &VideoDecoder::openContainerPart;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", kStreamProtocols, 0);
    const bool opened = openInput(named.c_str(), &options, error);
    av_dict_free(&options);
    if (!opened && _stream->error < 0 && _stream->error != AVERROR_EOF)
        error = "reading broke off: " + ffmpegError(_stream->error);
    return opened;
}

int VideoDecoder::openStreamPart(AVIOContext** io, const char* url, int flags, AVDictionary** options)
{
    AVDictionary* merged = nullptr;
    if (options && *options)
        av_dict_copy(&merged, *options, 0);
    addStreamOptions(&merged, _streamSettings);
    const AVIOInterruptCB interrupt = {&VideoDecoder::isInterrupted, this};
    const int result = avio_open2(io, url, flags, &interrupt, &merged);
    if (options) {
        av_dict_free(options);
        *options = merged;
    } else {
        av_dict_free(&merged);
    }
    return result;
}

int VideoDecoder::openContainerPart(AVFormatContext* format, AVIOContext** io, const char* url, int flags,
                                    AVDictionary** options)
{
    return static_cast<VideoDecoder*>(format->opaque)->openStreamPart(io, url, flags, options);
}

int VideoDecoder::isInterrupted(void* opaque)
{
    return static_cast<VideoDecoder*>(opaque)->_interrupted ? 1 : 0;
}

bool VideoDecoder::openInput(const char* url, AVDictionary** options, std::string& error)
{
    if (!_format)
        _format = avformat_alloc_context();
    if (!_format) {
        error = "out of memory";
        return false;
    }
    _format->interrupt_callback.callback = &VideoDecoder::isInterrupted;
    _format->interrupt_callback.opaque = this;
    if (!_stream)
        t_ffmpegComplaint.clear();
    // A context that fails to open is freed, and _format cleared.
    int result = avformat_open_input(&_format, url, nullptr, options);
    if (result < 0) {
        error = ffmpegError(result);
        return false;
    }
    return openStreams(error);
}

int VideoDecoder::readMemory(void* opaque, uint8_t* buffer, int size)
{
    auto* source = static_cast<MemorySource*>(opaque);
    size_t left = source->size - source->position;
    if (left == 0)
        return AVERROR_EOF;
    size_t count = left < static_cast<size_t>(size) ? left : static_cast<size_t>(size);
    std::memcpy(buffer, source->data + source->position, count);
    source->position += count;
    return static_cast<int>(count);
}

int64_t VideoDecoder::seekMemory(void* opaque, int64_t offset, int whence)
{
    auto* source = static_cast<MemorySource*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return static_cast<int64_t>(source->size);
    int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(source->position)
        : whence == SEEK_END          ? static_cast<int64_t>(source->size)
                                      : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(source->size))
        return -1;
    source->position = static_cast<size_t>(target);
    return target;
}

bool VideoDecoder::openMemory(const uint8_t* data, size_t size, std::string& error)
{
    close();
    _memory = MemorySource {data, size, 0};
    auto* buffer = static_cast<uint8_t*>(av_malloc(kMemoryBlock));
    _io = buffer ? avio_alloc_context(buffer, kMemoryBlock, 0, &_memory, &VideoDecoder::readMemory, nullptr,
                                      &VideoDecoder::seekMemory)
                 : nullptr;
    _format = _io ? avformat_alloc_context() : nullptr;
    if (!_format) {
        if (!_io)
            av_free(buffer);
        error = "out of memory";
        return false;
    }
    _format->pb = _io;
    _format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = onlyLocalFiles();
    const bool opened = openInput(nullptr, &options, error);
    av_dict_free(&options);
    return opened;
}

bool VideoDecoder::openDecoder(int streamIndex, AVCodecContext*& context, std::string& error)
{
    AVStream* stream = _format->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = "no decoder for its " + std::string(avcodec_get_name(stream->codecpar->codec_id)) + " stream";
        return false;
    }
    context = avcodec_alloc_context3(codec);
    if (!context) {
        error = "out of memory";
        return false;
    }
    int result = avcodec_parameters_to_context(context, stream->codecpar);
    if (result >= 0) {
        context->pkt_timebase = stream->time_base;
        context->thread_count = 1;
        result = avcodec_open2(context, codec, nullptr);
    }
    if (result < 0) {
        error = ffmpegError(result);
        avcodec_free_context(&context);
        return false;
    }
    return true;
}

bool VideoDecoder::openStreams(std::string& error)
{
    int result = avformat_find_stream_info(_format, nullptr);
    if (result < 0) {
        error = ffmpegError(result);
        return false;
    }
    _pictureStream = av_find_best_stream(_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (_pictureStream < 0) {
        error = "no video stream";
        return false;
    }
    AVCodecParameters* parameters = _format->streams[_pictureStream]->codecpar;
    if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > kMaxSide || parameters->height > kMaxSide || static_cast<int64_t>(parameters->width) * parameters->height > kMaxPixels) {
        error = "unsupported picture size " + std::to_string(parameters->width) + "x" + std::to_string(parameters->height);
        return false;
    }
    if (!openDecoder(_pictureStream, _picture, error))
        return false;
    size_t matrixSize = 0;
    const uint8_t* matrix = av_stream_get_side_data(_format->streams[_pictureStream], AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
    _orientation = orientationOf(matrix, matrixSize);
    _width = _orientation.transposed ? parameters->height : parameters->width;
    _height = _orientation.transposed ? parameters->width : parameters->height;
    // An H.264 stream's packets are read for its orientation messages: in
    // an MP4 or Matroska file each unit after its size, as its
    // configuration record says, else after a start code.
    if (parameters->codec_id == AV_CODEC_ID_H264) {
        _readsOrientationMessages = true;
        if (parameters->extradata && parameters->extradata_size >= 7 && parameters->extradata[0] == 1)
            _unitLengthSize = (parameters->extradata[4] & 3) + 1;
    }
    AVRational rate = _format->streams[_pictureStream]->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = _format->streams[_pictureStream]->r_frame_rate;
    _frameDuration = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 25;
    if (_frameDuration <= 0 || _frameDuration > 10)
        _frameDuration = 1.0 / 25;

    _soundStream = av_find_best_stream(_format, AVMEDIA_TYPE_AUDIO, -1, _pictureStream, nullptr, 0);
    std::string soundError;
    if (_soundStream >= 0 && !openDecoder(_soundStream, _sound, soundError))
        _soundStream = -1; // the picture plays without its sound
    if (_format->duration > 0)
        _duration = static_cast<double>(_format->duration) / AV_TIME_BASE;

    _packet = av_packet_alloc();
    _frame = av_frame_alloc();
    if (!_packet || !_frame) {
        error = "out of memory";
        return false;
    }
    return true;
}

bool VideoDecoder::receivePicture(DecodedPicture& picture, std::string& error, bool& failed)
{
    failed = false;
    if (avcodec_receive_frame(_picture, _frame) < 0)
        return false;
    const int width = _frame->width;
    const int height = _frame->height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || static_cast<int64_t>(width) * height > kMaxPixels) {
        av_frame_unref(_frame);
        error = "unsupported picture size " + std::to_string(width) + "x" + std::to_string(height);
        failed = true;
        return false;
    }
    _scaler = sws_getCachedContext(_scaler, width, height, static_cast<AVPixelFormat>(_frame->format), width,
                                   height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!_scaler) {
        av_frame_unref(_frame);
        return false; // a picture format the scaler does not take: skipped
    }
    // The scaler writes whole blocks of pixels, past a row's end and the
    // last row's: it draws into a frame of FFmpeg's own, rows aligned and
    // padded, which is then copied row by row.
    if (!_scaled || _scaled->width != width || _scaled->height != height) {
        av_frame_free(&_scaled);
        _scaled = av_frame_alloc();
        if (_scaled) {
            _scaled->format = AV_PIX_FMT_RGBA;
            _scaled->width = width;
            _scaled->height = height;
        }
        if (!_scaled || av_frame_get_buffer(_scaled, 0) < 0) {
            av_frame_free(&_scaled);
            av_frame_unref(_frame);
            error = "out of memory";
            failed = true;
            return false;
        }
    }
    sws_scale(_scaler, _frame->data, _frame->linesize, 0, height, _scaled->data, _scaled->linesize);
    const VideoOrientation orientation = pictureOrientation();
    picture.width = orientation.transposed ? height : width;
    picture.height = orientation.transposed ? width : height;
    picture.rgba.resize(static_cast<size_t>(width) * height * 4);
    copyOriented(_scaled->data[0], _scaled->linesize[0], width, height, orientation, picture.rgba.data());

    const int64_t stamp = _frame->best_effort_timestamp;
    const AVRational base = _format->streams[_pictureStream]->time_base;
    double time = stamp != AV_NOPTS_VALUE ? stamp * av_q2d(base) : _lastPictureTime + _frameDuration;
    if (_lastPictureTime < 0 && time < 0)
        time = 0;
    picture.time = time;
    picture.duration = _frame->pkt_duration > 0 ? _frame->pkt_duration * av_q2d(base) : _frameDuration;
    if (picture.duration <= 0 || picture.duration > 10)
        picture.duration = _frameDuration;
    _lastPictureTime = time;
    av_frame_unref(_frame);
    return true;
}

VideoOrientation VideoDecoder::pictureOrientation()
{
    OrientationNote note;
    const int64_t time = _frame->pts;
    for (auto it = _orientationNotes.begin(); time != AV_NOPTS_VALUE && it != _orientationNotes.end();) {
        if (it->time == time)
            note = *it;
        // Pictures come in the order of their times: those before are gone.
        if (it->time <= time)
            it = _orientationNotes.erase(it);
        else
            ++it;
    }
    // A new coded video sequence ends what a message held.
    if (note.sequenceStart)
        _holdsOrientation = false;
    // A picture's own display matrix (an H.264 orientation message) comes
    // before its stream's, and an H.264 message's holds for the pictures
    // after it, unless it was for its own picture only.
    if (const AVFrameSideData* side = av_frame_get_side_data(_frame, AV_FRAME_DATA_DISPLAYMATRIX)) {
        const VideoOrientation own = orientationOf(side->data, side->size);
        _holdsOrientation = _readsOrientationMessages && (!note.message || note.repetitionPeriod != 0);
        _heldOrientation = own;
        return own;
    }
    // A message with no matrix: cancelled, or the picture as stored.
    if (note.message)
        _holdsOrientation = false;
    return _holdsOrientation ? _heldOrientation : _orientation;
}

void VideoDecoder::sendPicturePacket(AVPacket* packet)
{
    if (_readsOrientationMessages && packet->data && packet->size > 0 && packet->pts != AV_NOPTS_VALUE) {
        OrientationNote note;
        note.time = packet->pts;
        forEachH264Unit(packet->data, static_cast<size_t>(packet->size), _unitLengthSize,
                        [&](const uint8_t* unit, size_t size) {
                            const int type = unit[0] & 0x1f;
                            unsigned period = 0;
                            if (type == kH264IDRSlice) {
                                note.sequenceStart = true;
                            } else if (type == kH264SEI && readH264OrientationMessage(unit + 1, size - 1, period)) {
                                note.message = true;
                                note.repetitionPeriod = period;
                            }
                        });
        if (note.sequenceStart || note.message) {
            _orientationNotes.push_back(note);
            if (_orientationNotes.size() > kMaxOrientationNotes)
                _orientationNotes.pop_front();
        }
    }
    avcodec_send_packet(_picture, packet);
}

bool VideoDecoder::receiveSound(DecodedSound& sound)
{
    if (avcodec_receive_frame(_sound, _frame) < 0)
        return false;
    if (!_resampler) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // Zeroed: the copy first frees what the destination holds.
        AVChannelLayout source = {};
        if (_frame->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&source, &_frame->ch_layout);
        else
            av_channel_layout_default(&source, 2);
        int result = swr_alloc_set_opts2(&_resampler, &stereo, AV_SAMPLE_FMT_S16, kSoundRate, &source,
                                         static_cast<AVSampleFormat>(_frame->format), _frame->sample_rate, 0,
                                         nullptr);
        av_channel_layout_uninit(&source);
        if (result < 0 || _frame->sample_rate <= 0 || swr_init(_resampler) < 0) {
            swr_free(&_resampler);
            av_frame_unref(_frame);
            return false;
        }
    }
    const int64_t stamp = _frame->best_effort_timestamp;
    if (stamp != AV_NOPTS_VALUE)
        _nextSoundTime = stamp * av_q2d(_format->streams[_soundStream]->time_base);
    const int capacity = swr_get_out_samples(_resampler, _frame->nb_samples);
    if (capacity <= 0 || capacity > kSoundRate * 10) {
        av_frame_unref(_frame);
        return false;
    }
    sound.samples.resize(static_cast<size_t>(capacity) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(sound.samples.data())};
    const int count = swr_convert(_resampler, out, capacity, const_cast<const uint8_t**>(_frame->extended_data),
                                  _frame->nb_samples);
    av_frame_unref(_frame);
    if (count <= 0)
        return false;
    sound.samples.resize(static_cast<size_t>(count) * 2);
    sound.time = _nextSoundTime;
    _nextSoundTime += static_cast<double>(count) / kSoundRate;
    return true;
}

VideoDecoder::Step VideoDecoder::next(DecodedPicture& picture, DecodedSound& sound, std::string& error,
                                      bool pictures)
{
    if (!_format || !_picture)
        return Step::END;
    for (;;) {
        if (pictures) {
            bool failed = false;
            if (receivePicture(picture, error, failed)) {
                // A seek that landed after its target goes further back.
                if (_seekTarget >= 0 && picture.time > _seekTarget + 1e-6 && _seekLanding > 0) {
                    _seekLanding = _seekTarget - _seekBack > 0 ? _seekTarget - _seekBack : 0;
                    _seekBack *= 2;
                    seekStream(_seekLanding);
                    continue;
                }
                _seekTarget = -1;
                return Step::PICTURE;
            }
            if (failed)
                return Step::FAILED;
            if (!_heldPictures.empty()) {
                // A packet a decoder refuses is skipped; the next key frame mends it.
                AVPacket* held = _heldPictures.front();
                _heldPictures.pop_front();
                _heldBytes -= heldSize(held);
                sendPicturePacket(held);
                av_packet_free(&held);
                continue;
            }
        }
        if (_sound && receiveSound(sound))
            return Step::SOUND;
        if (!pictures && !canReadSoundAhead())
            return Step::PICTURES_HELD;
        if (_readEnded) {
            if (!_picturesDrained) {
                avcodec_send_packet(_picture, nullptr);
                _picturesDrained = true;
                continue;
            }
            return Step::END;
        }
        // The read that breaks the source off says why; later ones only
        // find it broken.
        if (_format->pb && _format->pb->error == 0)
            t_ffmpegComplaint.clear();
        int result = av_read_frame(_format, _packet);
        // The source itself broke off (a stream cut short or stalled, a read
        // error): no end, a failure.
        if (result < 0 && _format->pb && _format->pb->error < 0) {
            error = "reading broke off: " + ffmpegError(_format->pb->error);
            return Step::FAILED;
        }
        if (result == AVERROR_EOF || (result < 0 && avio_feof(_format->pb))) {
            // Drain what the sound decoder holds; the picture decoder is
            // drained after the pictures held.
            if (_sound)
                avcodec_send_packet(_sound, nullptr);
            _readEnded = true;
            continue;
        }
        if (result < 0) {
            if (++_readErrors > kMaxReadErrors) {
                error = ffmpegError(result);
                return Step::FAILED;
            }
            continue;
        }
        _readErrors = 0;
        if (_packet->stream_index == _pictureStream && !pictures) {
            AVPacket* held = av_packet_alloc();
            if (held) {
                av_packet_move_ref(held, _packet);
                _heldBytes += heldSize(held);
                _heldPictures.push_back(held);
            }
        } else if (_packet->stream_index == _pictureStream) {
            sendPicturePacket(_packet);
        } else if (_sound && _packet->stream_index == _soundStream) {
            avcodec_send_packet(_sound, _packet);
        }
        av_packet_unref(_packet);
    }
}

bool VideoDecoder::canReadSoundAhead() const
{
    return _sound && !_readEnded && _heldPictures.size() < kMaxHeldPackets && _heldBytes < kMaxHeldBytes;
}

size_t VideoDecoder::heldSize(const AVPacket* packet)
{
    return sizeof(AVPacket) + static_cast<size_t>(packet->size > 0 ? packet->size : 0);
}

void VideoDecoder::dropHeldPictures()
{
    for (AVPacket*& held : _heldPictures)
        av_packet_free(&held);
    _heldPictures.clear();
    _heldBytes = 0;
}

bool VideoDecoder::seek(double seconds)
{
    if (!_format || !_picture)
        return false;
    if (seconds < 0)
        seconds = 0;
    _seekTarget = seconds;
    _seekLanding = seconds;
    _seekBack = 1.0;
    return seekStream(seconds);
}

bool VideoDecoder::seekStream(double seconds)
{
    const AVRational base = _format->streams[_pictureStream]->time_base;
    const int64_t target = av_rescale_q(static_cast<int64_t>(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, base);
    int result = av_seek_frame(_format, _pictureStream, target, AVSEEK_FLAG_BACKWARD);
    if (result < 0)
        result = avformat_seek_file(_format, _pictureStream, INT64_MIN, target, target, 0);
    avcodec_flush_buffers(_picture);
    if (_sound)
        avcodec_flush_buffers(_sound);
    if (_resampler)
        swr_free(&_resampler);
    dropHeldPictures();
    _orientationNotes.clear();
    _readEnded = false;
    _picturesDrained = false;
    _lastPictureTime = -1;
    _readErrors = 0;
    return result >= 0;
}

} // namespace kite
