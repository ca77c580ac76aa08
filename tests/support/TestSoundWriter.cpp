/*
 * Makes a sine tone block by block, encodes it with FFmpeg and writes it into a container, and
 * reads a sound file back to list where its packets lie. One object owns the FFmpeg state, so an
 * early return with an error text still frees it. Blocks go through fill and then encode, and a
 * last null frame drains the encoder. Packets go straight to the muxer, except for AAC in a .caf
 * file: those are kept in memory, because the CAF packet table needs their sizes and count, and
 * are laid out by hand once the encoder is drained.
 */
#include "tests/support/TestSoundWriter.h"

#include "tests/support/TestEncoding.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace kite {
namespace test {

namespace {

// Owns what it points to, apart from the stream, which belongs to the format context and goes with
// it.
struct TestSoundOutput
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Without a muxer (CAF), the packets are kept here in order.
    bool keepPackets = false;
    // Filled only when keepPackets is set, one entry for each encoded packet.
    std::vector<std::vector<uint8_t>> kept;

    // Works at any stage of setup, since the FFmpeg free functions accept null pointers. The file
    // handle is closed first because avformat_free_context does not close it; a hand-laid CAF
    // never opens one.
    ~TestSoundOutput()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends frame (null to drain) and writes or keeps every packet that
    // comes out.
    bool encode(AVFrame* input)
    {
        return encodeTestFrame(codec, input, packet, [this](AVPacket* encoded) {
            if (keepPackets) {
                // The bytes are copied because the same packet object is reused for the next
                // output. This path must drop the packet's data itself, while the muxer path hands
                // the reference to av_interleaved_write_frame.
                kept.emplace_back(encoded->data, encoded->data + encoded->size);
                av_packet_unref(encoded);
                return true;
            }
            return writeTestPacket(format, stream, codec, encoded);
        });
    }

    // One block of the tone from frame `first` on, in the encoder's sample format.
    bool fill(const TestSound& sound, int64_t first, int count)
    {
        // Unref resets every field, so format, rate, layout and count must be set again before
        // av_frame_get_buffer, which works out the buffer size from them.
        av_frame_unref(frame);
        frame->format = codec->sample_fmt;
        frame->sample_rate = codec->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        frame->nb_samples = count;
        if (av_frame_get_buffer(frame, 0) < 0)
            return false;
        const bool planar = av_sample_fmt_is_planar(codec->sample_fmt);
        const AVSampleFormat packed = av_get_packed_sample_fmt(codec->sample_fmt);
        // The phase comes from the absolute frame number first + i, so the tone runs on without a
        // jump from one block to the next.
        for (int i = 0; i < count; ++i) {
            const double value = sound.level * std::sin(2 * M_PI * sound.frequency * double(first + i) / sound.rate);
            for (int channel = 0; channel < sound.channels; ++channel) {
                // Planar formats have one plane per channel, packed ones interleave in plane 0.
                // For stereo, frame 3 of channel 1 is slot 3 of plane 1 when planar and slot 3 * 2
                // + 1 = 7 of plane 0 when packed.
                const int slot = planar ? i : i * sound.channels + channel;
                uint8_t* plane = frame->data[planar ? channel : 0];
                // Comparing the packed form lets one test cover both layouts of a sample type.
                // Only float and 16-bit are made; another format ends the write with an error.
                if (packed == AV_SAMPLE_FMT_FLT)
                    reinterpret_cast<float*>(plane)[slot] = float(value);
                else if (packed == AV_SAMPLE_FMT_S16)
                    reinterpret_cast<int16_t*>(plane)[slot] = int16_t(std::lrint(value * 32767));
                else
                    return false;
            }
        }
        // The codec's time base is 1/rate, so a frame number is already a timestamp.
        frame->pts = first;
        return true;
    }
};

// Big-endian fields and the chunks of a CAF file.
class TestCafBytes
{
public:
    // Keeps only the low eight bits, which is why the wider writers below can pass their values on
    // unmasked.
    void u8(uint32_t value) { _bytes.push_back(uint8_t(value)); }
    void u16(uint32_t value) { u8(value >> 8), u8(value); }
    void u32(uint32_t value) { u16(value >> 16), u16(value); }
    void u64(uint64_t value) { u32(uint32_t(value >> 32)), u32(uint32_t(value)); }
    void tag(const char* name) { _bytes.insert(_bytes.end(), name, name + 4); }
    void bytes(const std::vector<uint8_t>& more) { _bytes.insert(_bytes.end(), more.begin(), more.end()); }
    // A packet table's number: seven bits a byte, the high bit set on all
    // but the last.
    void varint(uint64_t value)
    {
        // Counts the seven-bit groups, at least one, so 0 still takes a byte. 300 needs two: 300
        // >> 7 is 2 and 300 & 0x7f is 44, giving 0x82 0x2c. The limit of ten keeps the largest
        // shift at 63, within the 64-bit value.
        int groups = 1;
        while (groups < 10 && value >> (7 * groups))
            ++groups;
        for (int i = groups - 1; i >= 0; --i)
            u8(uint32_t((value >> (7 * i)) & 0x7f) | (i ? 0x80 : 0));
    }
    // The size goes ahead of the body, so a body must be complete before it is passed here.
    void chunk(const char* name, const TestCafBytes& body)
    {
        tag(name);
        u64(body._bytes.size());
        bytes(body._bytes);
    }
    const std::vector<uint8_t>& data() const { return _bytes; }

private:
    std::vector<uint8_t> _bytes;
};

// An MPEG-4 descriptor: its tag, its length in one byte, its body.
void testCafDescriptor(TestCafBytes& out, uint32_t tag, const TestCafBytes& body)
{
    out.u8(tag);
    // A body must stay under 128 bytes: in MPEG-4 a set high bit in the length means another
    // length byte follows.
    out.u8(uint32_t(body.data().size()));
    out.bytes(body.data());
}

// AAC in a CAF file as the phone's encoder lays it out: the format, the
// decoder's configuration as a magic cookie (the ES descriptor of an MPEG-4
// 'esds' box), the packet table with the encoder's priming and the frames
// of the last packet that are padding, then the packets.
std::string writeTestCaf(const TestSound& sound, const TestSoundOutput& out, int64_t frames)
{
    const int64_t packetFrames = out.codec->frame_size;
    const int64_t priming = out.codec->initial_padding;
    const int64_t packets = int64_t(out.kept.size());
    // This also keeps the padding count written below from going negative. With 1024-frame
    // packets, a priming of 1024 and 22050 frames of tone, 23 packets hold 23552 frames, which
    // leaves 478 as padding.
    if (packetFrames <= 0 || packets * packetFrames < priming + frames || !out.codec->extradata)
        return "the encoder's packets do not hold the tone";
    TestCafBytes file, desc, cookie, table, data;
    file.tag("caff");
    file.u16(1);
    file.u16(0);
    const double rate = sound.rate;
    uint64_t rateBits = 0;
    static_assert(sizeof(rate) == sizeof(rateBits), "a double is 64 bits");
    // The double's bits are copied into an integer so that u64 can write them big-endian on any
    // host.
    memcpy(&rateBits, &rate, sizeof(rate));
    desc.u64(rateBits);
    desc.tag("aac ");
    desc.u32(2); // AAC low complexity
    desc.u32(0); // packets of varying size
    desc.u32(uint32_t(packetFrames));
    desc.u32(uint32_t(sound.channels));
    desc.u32(0);
    file.chunk("desc", desc);

    // Descriptors nest and each starts with its length, so they are built from the inside out:
    // config into decoder, decoder into es, es into cookie.
    TestCafBytes config, decoder, es, sl;
    config.bytes(sound.cafConfig.empty() ? std::vector<uint8_t>(out.codec->extradata, out.codec->extradata + out.codec->extradata_size)
                                         : sound.cafConfig);
    decoder.u8(0x40); // MPEG-4 audio
    decoder.u8(0x15); // an audio stream
    decoder.u8(0), decoder.u16(0); // buffer size
    decoder.u32(uint32_t(out.codec->bit_rate));
    decoder.u32(uint32_t(out.codec->bit_rate));
    testCafDescriptor(decoder, 0x05, config);
    es.u16(0); // ES id
    es.u8(0); // no stream dependence, URL or OCR stream
    testCafDescriptor(es, 0x04, decoder);
    sl.u8(0x02);
    testCafDescriptor(es, 0x06, sl);
    cookie.u32(0); // the box's version and flags
    testCafDescriptor(cookie, 0x03, es);
    file.chunk("kuki", cookie);

    table.u64(uint64_t(packets));
    table.u64(uint64_t(frames));
    table.u32(uint32_t(priming));
    table.u32(uint32_t(packets * packetFrames - priming - frames));
    data.u32(0); // edit count
    // Sizes and bytes must be added in the same order: the data chunk has no packet boundaries, so
    // a reader finds each packet by summing the sizes before it.
    for (const auto& packet : out.kept) {
        table.varint(packet.size());
        data.bytes(packet);
    }
    file.chunk("pakt", table);
    file.chunk("data", data);

    FILE* written = fopen(sound.path.c_str(), "wb");
    if (!written)
        return "cannot write " + sound.path;
    const bool whole = fwrite(file.data().data(), 1, file.data().size(), written) == file.data().size();
    // fclose stands first in the condition so that the file is closed even after a short write;
    // its result also catches a failed flush.
    return fclose(written) == 0 && whole ? "" : "cannot write " + sound.path;
}

} // namespace

std::string writeTestSound(const TestSound& sound)
{
    // Once: the engine's decoders may be reading the level on other threads.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    TestSoundOutput out;
    // FFmpeg's CAF writer takes no AAC: such a file is laid out here.
    const bool caf = sound.path.size() > 4 && sound.path.compare(sound.path.size() - 4, 4, ".caf") == 0 && sound.codec == "aac";
    out.keepPackets = caf;
    // For the hand-laid CAF the mp4 context is never written. It supplies the global header flag
    // tested below, which makes the encoder put its configuration in extradata, where writeTestCaf
    // reads it.
    if (avformat_alloc_output_context2(&out.format, nullptr, caf ? "mp4" : nullptr, sound.path.c_str()) < 0 || !out.format)
        return "no container for " + sound.path;
    const AVCodec* encoder = avcodec_find_encoder_by_name(sound.codec.c_str());
    if (!encoder)
        return "no encoder " + sound.codec;
    out.codec = avcodec_alloc_context3(encoder);
    out.codec->sample_rate = sound.rate;
    out.codec->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&out.codec->ch_layout, sound.channels);
    out.codec->time_base = AVRational {1, sound.rate};
    out.codec->bit_rate = 64000 * sound.channels;
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
        out.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // avcodec_open2 leaves options the encoder does not know in the dictionary instead of failing,
    // so this is harmless for other codecs. The dictionary has to be freed either way.
    AVDictionary* encoderOptions = nullptr;
    if (!sound.noiseSubstitution)
        av_dict_set(&encoderOptions, "aac_pns", "0", 0);
    const int opened = avcodec_open2(out.codec, encoder, &encoderOptions);
    av_dict_free(&encoderOptions);
    if (opened < 0)
        return "cannot open encoder " + sound.codec;
    out.stream = avformat_new_stream(out.format, nullptr);
    if (!out.stream || avcodec_parameters_from_context(out.stream->codecpar, out.codec) < 0)
        return "cannot add the stream";
    // Only a hint: writing the header may change the stream's time base, so packets are rescaled
    // as they are written.
    out.stream->time_base = out.codec->time_base;

    if (!caf) {
        if (avio_open(&out.format->pb, sound.path.c_str(), AVIO_FLAG_WRITE) < 0)
            return "cannot write " + sound.path;
        AVDictionary* options = nullptr;
        if (sound.tablesFirst)
            av_dict_set(&options, "movflags", "+faststart", 0);
        const int header = avformat_write_header(out.format, &options);
        av_dict_free(&options);
        if (header < 0)
            return "cannot write the header of " + sound.path;
    }

    out.frame = av_frame_alloc();
    out.packet = av_packet_alloc();
    if (!out.frame || !out.packet)
        return "out of memory";
    const int64_t total = std::llround(sound.seconds * sound.rate);
    // PCM encoders report a frame size of 0 and take any count, so a block size is chosen for
    // them.
    const int block = out.codec->frame_size > 0 ? out.codec->frame_size : 1024;
    // 22050 frames in blocks of 1024 make 21 full blocks and a last one of 546. An encoder without
    // either capability loses those 546, and the tone ends at 21504.
    const bool shortLast = encoder->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    for (int64_t done = 0; done < total; done += block) {
        const int count = int(total - done < block ? total - done : block);
        if (out.codec->frame_size > 0 && count < block && !shortLast)
            break; // a fixed-size encoder takes no short last block
        if (!out.fill(sound, done, count))
            return "cannot make the tone";
        if (!out.encode(out.frame))
            return "cannot encode the tone";
    }
    // Encoders hold packets back, so the end of the tone comes out only with this drain, which
    // must precede the packet table or the trailer.
    if (!out.encode(nullptr))
        return "cannot finish the tone";
    if (caf)
        return writeTestCaf(sound, out, total);
    if (av_write_trailer(out.format) < 0)
        return "cannot write the trailer of " + sound.path;
    return "";
}

std::vector<TestSoundPacket> testSoundPackets(const std::string& path)
{
    std::vector<TestSoundPacket> packets;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return packets;
    // With no readable sound stream this is negative, no packet is allocated and the loop below
    // never runs, so the result is empty.
    const int stream = avformat_find_stream_info(format, nullptr) >= 0
        ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
        : -1;
    AVPacket* packet = stream >= 0 ? av_packet_alloc() : nullptr;
    while (packet && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream)
            packets.push_back(TestSoundPacket {packet->pos, packet->size});
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return packets;
}

} // namespace test
} // namespace kite
