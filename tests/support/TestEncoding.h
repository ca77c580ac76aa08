#pragma once
// The encoding steps the tests' video and sound writers share: a frame (null
// to drain) goes to an FFmpeg encoder, and each packet that comes out is
// handed on, to be written into its stream of a container.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace kite {
namespace test {

// take(packet) keeps or writes the packet and gives false when that failed.
template <typename Take>
bool encodeTestFrame(AVCodecContext* codec, const AVFrame* input, AVPacket* packet, Take&& take)
{
    if (avcodec_send_frame(codec, input) < 0)
        return false;
    for (;;) {
        int result = avcodec_receive_packet(codec, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0 || !take(packet))
            return false;
    }
}

// Writes a packet of the codec's into its stream of the container.
inline bool writeTestPacket(AVFormatContext* format, AVStream* stream, const AVCodecContext* codec, AVPacket* packet)
{
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    return av_interleaved_write_frame(format, packet) >= 0;
}

} // namespace test
} // namespace kite
