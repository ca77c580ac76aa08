/*
 * Writes a test video: one solid-colour picture for each entry of the colour list and, when a
 * sound codec is named, a stereo square tone of about the same length. Both streams must be added
 * before the header is written. All pictures are then encoded and drained, followed by all the
 * sound, and the interleaving writer puts the packets in time order. Pictures and sound share one
 * frame and one packet, which are reset between uses. Each failure returns a text, and the output
 * object frees whatever was set up by then.
 */
#include "tests/support/TestVideoWriter.h"

#include "tests/support/TestEncoding.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

namespace kite {
namespace test {

namespace {

// Serves as both the sample rate and the time base of the sound, so sound timestamps count sample
// frames.
constexpr int kTestVideoSoundRate = 22050;

// RGB to full-range YCbCr (JPEG's), which MJPEG stores and MPEG-4 keeps
// close enough for a solid colour.
void testVideoYuv(const std::array<uint8_t, 3>& rgb, uint8_t& y, uint8_t& u, uint8_t& v)
{
    // Clamping matters at the edges. Pure red (255, 0, 0) gives y 76 and u 85, but v comes to
    // 255.5, which would round to 256 and not fit a byte, so it is held at 255.
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    auto clamp = [](double value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255
                                                                                            : value + 0.5); };
    y = clamp(0.299 * r + 0.587 * g + 0.114 * b);
    u = clamp(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
    v = clamp(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
}

// Owns the contexts, the frame and the packet; the two streams belong to the format context and
// are freed with it.
struct TestVideoOutput
{
    AVFormatContext* format = nullptr;
    AVCodecContext* picture = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* pictureStream = nullptr;
    AVStream* soundStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    // Opens the encoder set up in `codec` and adds its stream to the
    // container; null when the encoder does not open.
    AVStream* openStream(AVCodecContext* codec, const AVCodec* encoder)
    {
        // The flag has to be set before the encoder opens. The parameters are copied after
        // opening, because only then does the codec hold the header data the container needs.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(codec, encoder, nullptr) < 0)
            return nullptr;
        AVStream* stream = avformat_new_stream(format, nullptr);
        avcodec_parameters_from_context(stream->codecpar, codec);
        stream->time_base = codec->time_base;
        return stream;
    }

    // Null members are fine here, as after an early return or in a video without sound. The file
    // handle is closed separately because freeing the format context leaves it open.
    ~TestVideoOutput()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&picture);
        avcodec_free_context(&sound);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends frame (null to drain) and writes every packet that comes out.
    bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* input)
    {
        return encodeTestFrame(codec, input, packet,
                               [&](AVPacket* encoded) { return writeTestPacket(format, stream, codec, encoded); });
    }
};

} // namespace

std::string writeTestVideo(const TestVideo& video)
{
    av_log_set_level(AV_LOG_QUIET);
    TestVideoOutput out;
    if (avformat_alloc_output_context2(&out.format, nullptr, nullptr, video.path.c_str()) < 0 || !out.format)
        return "no container for " + video.path;
    const AVCodec* codec = avcodec_find_encoder_by_name(video.codec.c_str());
    if (!codec)
        return "no encoder " + video.codec;
    out.picture = avcodec_alloc_context3(codec);
    out.picture->width = video.width;
    out.picture->height = video.height;
    out.picture->time_base = AVRational {1, video.framesPerSecond};
    out.picture->framerate = AVRational {video.framesPerSecond, 1};
    // Every picture is a key frame, so each can be decoded without the ones before it.
    out.picture->gop_size = 1;
    // Both formats are 4:2:0, which the plane filling below relies on; the MJPEG one is marked as
    // full range.
    out.picture->pix_fmt = video.codec == "mjpeg" ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    out.picture->bit_rate = 2000000;
    // A low quantiser range keeps the decoded colours close to the ones asked for.
    out.picture->qmin = 1;
    out.picture->qmax = 3;
    out.pictureStream = out.openStream(out.picture, codec);
    if (!out.pictureStream)
        return "cannot open encoder " + video.codec;
    out.pictureStream->avg_frame_rate = out.picture->framerate;

    if (!video.soundCodec.empty()) {
        const AVCodec* soundCodec = avcodec_find_encoder_by_name(video.soundCodec.c_str());
        if (!soundCodec)
            return "no encoder " + video.soundCodec;
        out.sound = avcodec_alloc_context3(soundCodec);
        out.sound->sample_rate = kTestVideoSoundRate;
        // Takes the encoder's first listed format. The tone below is filled as float or as 16-bit
        // samples, so the format must be one of those.
        out.sound->sample_fmt = soundCodec->sample_fmts ? soundCodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&out.sound->ch_layout, &stereo);
        out.sound->time_base = AVRational {1, kTestVideoSoundRate};
        out.sound->bit_rate = 128000;
        out.soundStream = out.openStream(out.sound, soundCodec);
        if (!out.soundStream)
            return "cannot open encoder " + video.soundCodec;
    }

    if (avio_open(&out.format->pb, video.path.c_str(), AVIO_FLAG_WRITE) < 0)
        return "cannot write " + video.path;
    if (avformat_write_header(out.format, nullptr) < 0)
        return "cannot write the header of " + video.path;

    out.frame = av_frame_alloc();
    out.packet = av_packet_alloc();
    // The pictures.
    for (size_t index = 0; index < video.colours.size(); ++index) {
        // Drops the last picture's buffer and clears the fields, which must be set again before a
        // new buffer is requested. A new buffer each time also leaves alone any picture the
        // encoder still holds.
        av_frame_unref(out.frame);
        out.frame->format = out.picture->pix_fmt;
        out.frame->width = video.width;
        out.frame->height = video.height;
        if (av_frame_get_buffer(out.frame, 0) < 0)
            return "out of memory";
        uint8_t y, u, v;
        testVideoYuv(video.colours[index], y, u, v);
        // Rows are filled one by one because linesize may be larger than the width.
        for (int row = 0; row < video.height; ++row)
            memset(out.frame->data[0] + row * out.frame->linesize[0], y, video.width);
        // The chroma planes have half the width and height: a 64 x 48 picture has 32 x 24 of each.
        // Halving like this covers the whole plane for even sizes.
        for (int row = 0; row < video.height / 2; ++row) {
            memset(out.frame->data[1] + row * out.frame->linesize[1], u, video.width / 2);
            memset(out.frame->data[2] + row * out.frame->linesize[2], v, video.width / 2);
        }
        // The time base is one picture long, so the index is the timestamp: picture 3 at 10 per
        // second shows at 0.3 s.
        out.frame->pts = static_cast<int64_t>(index);
        if (!out.encode(out.picture, out.pictureStream, out.frame))
            return "cannot encode picture " + std::to_string(index);
    }
    // Draining ends the picture encoder for good, so no picture can be sent after this.
    if (!out.encode(out.picture, out.pictureStream, nullptr))
        return "cannot finish the pictures";

    // The sound: a square tone as long as the pictures.
    if (out.sound) {
        // Multiplying before dividing keeps the fraction of a second: 5 pictures at 10 per second
        // give 5 * 22050 / 10 = 11025 frames, where 5 / 10 alone would be 0.
        const int64_t total = static_cast<int64_t>(video.colours.size()) * kTestVideoSoundRate / video.framesPerSecond;
        const int block = out.sound->frame_size > 0 ? out.sound->frame_size : 1024;
        for (int64_t done = 0; done < total; done += block) {
            const int count = static_cast<int>(total - done < block ? total - done : block);
            // With blocks of 1024, 11025 frames make 10 full blocks and 785 left over. A
            // fixed-size encoder drops those, so the sound may end up to a block before the
            // pictures.
            if (out.sound->frame_size > 0 && count < block && !(out.sound->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
                break; // a fixed-size encoder takes no short last block
            av_frame_unref(out.frame);
            out.frame->format = out.sound->sample_fmt;
            out.frame->sample_rate = kTestVideoSoundRate;
            av_channel_layout_copy(&out.frame->ch_layout, &out.sound->ch_layout);
            out.frame->nb_samples = count;
            if (av_frame_get_buffer(out.frame, 0) < 0)
                return "out of memory";
            const bool planar = av_sample_fmt_is_planar(out.sound->sample_fmt);
            const bool floats = out.sound->sample_fmt == AV_SAMPLE_FMT_FLTP || out.sound->sample_fmt == AV_SAMPLE_FMT_FLT;
            for (int i = 0; i < count; ++i) {
                // The level flips every 50 frames, a period of 100 frames or 220.5 Hz. Counting
                // from done + i keeps the wave unbroken across blocks whose size is not a multiple
                // of 50.
                const bool high = ((done + i) / 50) % 2 == 0;
                for (int channel = 0; channel < 2; ++channel) {
                    // Frame 3 of the right channel is slot 3 of plane 1 when planar, and slot 7 of
                    // plane 0 when interleaved.
                    const int slot = planar ? i : i * 2 + channel;
                    uint8_t* plane = out.frame->data[planar ? channel : 0];
                    // Both branches give about a quarter of full scale, as 8000 of 32768 is 0.244.
                    if (floats)
                        reinterpret_cast<float*>(plane)[slot] = high ? 0.25f : -0.25f;
                    else
                        reinterpret_cast<int16_t*>(plane)[slot] = high ? 8000 : -8000;
                }
            }
            out.frame->pts = done;
            if (!out.encode(out.sound, out.soundStream, out.frame))
                return "cannot encode the sound";
        }
        if (!out.encode(out.sound, out.soundStream, nullptr))
            return "cannot finish the sound";
    }
    // Comes after both encoders are drained, since it flushes the packets still waiting to be
    // interleaved. The file stays open until the output object is destroyed.
    if (av_write_trailer(out.format) < 0)
        return "cannot write the trailer of " + video.path;
    return "";
}

} // namespace test
} // namespace kite
