// The video decoder's input: whatever FFmpeg's demuxers and decoders make of
// the bytes, an opened source gives pictures whose buffers fit their
// refused-above size, sound in whole stereo frames (also read ahead of the
// pictures), and a seek that reads on.
// Seeds: fuzz_make_corpus's clips, and clips of FFmpeg's command line whose
// first picture comes after time 0 (VP8 with Vorbis or Opus in WebM, H.264
// with B-frames in an MP4 without an edit list, H.264 from 0.5 s on),
// H.264 stored sideways with a display matrix that turns it upright, and
// one whose matrix mirrors it across its diagonal, H.264 with orientation
// messages in an MP4 and in MPEG-TS (start codes), Theora with Vorbis in
// Ogg (each second's sound after its pictures), clips whose sound starts a
// second after their first picture (H.264 with AAC, Theora with Vorbis),
// and MJPEG in Matroska with a picture's time out of order.

#include "kite/platform/linux/VideoDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" {
#include <libavutil/mem.h>
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A claimed size FFmpeg would allocate for is held below the fuzzer's limit.
    av_max_alloc(256 << 20);
    return 0;
}

namespace {

void videoFuzzerRead(kite::VideoDecoder& decoder)
{
    kite::DecodedPicture picture;
    kite::DecodedSound sound;
    std::string error;
    for (int step = 0; step < 64; ++step) {
        // Every fourth step reads the sound ahead of the pictures.
        const bool pictures = step % 4 != 0 || !decoder.canReadSoundAhead();
        switch (decoder.next(picture, sound, error, pictures)) {
        case kite::VideoDecoder::Step::PICTURE:
            if (picture.width <= 0 || picture.height <= 0 || picture.width > kite::VideoDecoder::kMaxSide || picture.height > kite::VideoDecoder::kMaxSide || picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4)
                abort();
            break;
        case kite::VideoDecoder::Step::SOUND:
            if (sound.samples.size() % 2 != 0)
                abort();
            break;
        case kite::VideoDecoder::Step::END:
            return;
        case kite::VideoDecoder::Step::PICTURES_HELD:
            if (pictures)
                abort();
            break;
        case kite::VideoDecoder::Step::FAILED:
            if (error.empty())
                abort();
            return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::VideoDecoder decoder;
    std::string error;
    if (!decoder.openMemory(data, size, error)) {
        if (error.empty())
            abort();
        return 0;
    }
    videoFuzzerRead(decoder);
    decoder.seek(0.1);
    videoFuzzerRead(decoder);
    return 0;
}
