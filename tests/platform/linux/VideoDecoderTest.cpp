// The video decoder on FFmpeg: the containers and codecs of Debian's build
// that the player is tested with, written here by FFmpeg's own encoders,
// give every picture at its time in its colour and the whole sound track;
// a seek goes back to the picture at its target; bytes in memory read as a
// file does; input that is no video, cut short or too large is refused
// with a reason. The decoding thread keeps its queue bounded over a long
// video and hands out pictures as they come due.

#include "kite/platform/linux/VideoDecodeThread.h"
#include "kite/platform/linux/VideoDecoder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestVideoWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

const std::vector<std::array<uint8_t, 3>> kVideoDecoderColours = {
    {255, 0, 0},
    {0, 255, 0},
    {0, 0, 255},
    {255, 255, 255},
    {0, 0, 0},
    {255, 255, 0},
};

class VideoDecoderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.path().empty());
        folder = scratch.path();
    }

    static bool videoDecoderNear(const DecodedPicture& picture, const std::array<uint8_t, 3>& colour)
    {
        const size_t middle = (static_cast<size_t>(picture.height / 2) * picture.width + picture.width / 2) * 4;
        for (int i = 0; i < 3; ++i)
            if (std::abs(static_cast<int>(picture.rgba[middle + i]) - colour[i]) > 16)
                return false;
        return true;
    }

    ScratchFolder scratch {testing::TempDir() + "kite-decoder-XXXXXX"};
    std::string folder;
};

TEST_F(VideoDecoderTest, TheTestedContainersAndCodecsGiveEveryPictureAndTheSound)
{
    struct Case
    {
        const char* file;
        const char* codec;
        const char* sound;
    };
    const Case cases[] = {
        {"mjpeg.avi", "mjpeg", "pcm_s16le"},
        {"mpeg4.avi", "mpeg4", ""},
        {"mpeg4.mkv", "mpeg4", "libvorbis"},
        {"mpeg4.mp4", "mpeg4", "aac"},
        {"mjpeg.mkv", "mjpeg", "pcm_s16le"},
    };
    for (const Case& c : cases) {
        TestVideo video;
        video.path = folder + c.file;
        video.codec = c.codec;
        video.soundCodec = c.sound;
        video.colours = kVideoDecoderColours;
        ASSERT_EQ("", writeTestVideo(video)) << c.file;

        VideoDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.openFile(video.path, error)) << c.file << ": " << error;
        EXPECT_EQ(64, decoder.width());
        EXPECT_EQ(48, decoder.height());
        EXPECT_EQ(c.sound[0] != 0, decoder.hasSound()) << c.file;
        std::vector<DecodedPicture> pictures;
        double sound = 0;
        DecodedPicture picture;
        DecodedSound piece;
        for (;;) {
            const VideoDecoder::Step step = decoder.next(picture, piece, error);
            ASSERT_NE(VideoDecoder::Step::FAILED, step) << c.file << ": " << error;
            if (step == VideoDecoder::Step::END)
                break;
            if (step == VideoDecoder::Step::PICTURE)
                pictures.push_back(picture);
            else
                sound += static_cast<double>(piece.samples.size() / 2) / VideoDecoder::kSoundRate;
        }
        ASSERT_EQ(kVideoDecoderColours.size(), pictures.size()) << c.file;
        for (size_t i = 0; i < pictures.size(); ++i) {
            // Matroska shifts the pictures by the sound encoder's delay.
            EXPECT_NEAR(0.1 * i, pictures[i].time, 0.015) << c.file << " picture " << i;
            EXPECT_NEAR(0.1, pictures[i].duration, 1e-3) << c.file;
            EXPECT_EQ(64u * 48u * 4u, pictures[i].rgba.size());
            EXPECT_TRUE(videoDecoderNear(pictures[i], kVideoDecoderColours[i])) << c.file << " picture " << i;
        }
        // Compressed sound may lose a block at its end.
        if (c.sound[0])
            EXPECT_NEAR(0.6, sound, 0.06) << c.file;

        ASSERT_TRUE(decoder.seek(0.35));
        VideoDecoder::Step step;
        do
            step = decoder.next(picture, piece, error);
        while (step == VideoDecoder::Step::SOUND);
        ASSERT_EQ(VideoDecoder::Step::PICTURE, step) << c.file;
        EXPECT_LE(picture.time, 0.35) << c.file << ": a seek lands at or before its target";
    }
}

TEST_F(VideoDecoderTest, BadInputIsRefusedWithAReason)
{
    TestVideo video;
    video.path = folder + "good.avi";
    video.colours = kVideoDecoderColours;
    ASSERT_EQ("", writeTestVideo(video));
    std::ifstream in(video.path, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TestVideo tall;
    tall.path = folder + "tall.avi";
    tall.width = 16;
    tall.height = 8400;
    tall.colours = {{0, 0, 0}};
    ASSERT_EQ("", writeTestVideo(tall));
    std::ifstream tallIn(tall.path, std::ios::binary);
    const std::string tallBytes((std::istreambuf_iterator<char>(tallIn)), std::istreambuf_iterator<char>());

    struct Case
    {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"a script", "local t = {} return t\n", "Invalid data"},
        {"nothing", "", "Invalid data"},
        {"a cut header", good.substr(0, 64), "Invalid data"},
        {"too tall", tallBytes, "unsupported picture size 16x8400"},
    };
    for (const Case& c : cases) {
        VideoDecoder decoder;
        std::string error;
        EXPECT_FALSE(decoder.openMemory(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), error))
            << c.name;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.name << ": " << error;
        DecodedPicture picture;
        DecodedSound sound;
        EXPECT_EQ(VideoDecoder::Step::END, decoder.next(picture, sound, error)) << c.name;
    }

    // Cut in the middle, the pictures before the cut still come, then the end.
    TestVideo longer;
    longer.path = folder + "longer.avi";
    longer.colours.assign(60, {0, 255, 0});
    ASSERT_EQ("", writeTestVideo(longer));
    std::ifstream longerIn(longer.path, std::ios::binary);
    const std::string longerBytes((std::istreambuf_iterator<char>(longerIn)), std::istreambuf_iterator<char>());
    const std::string half = longerBytes.substr(0, longerBytes.size() / 2);
    VideoDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.openMemory(reinterpret_cast<const uint8_t*>(half.data()), half.size(), error)) << error;
    DecodedPicture picture;
    DecodedSound sound;
    int pictures = 0;
    VideoDecoder::Step step;
    while ((step = decoder.next(picture, sound, error)) == VideoDecoder::Step::PICTURE)
        ++pictures;
    EXPECT_EQ(VideoDecoder::Step::END, step) << error;
    EXPECT_GT(pictures, 0);
    EXPECT_LT(pictures, 60);
}

TEST_F(VideoDecoderTest, TheDecodingThreadHandsOutDuePicturesFromABoundedQueue)
{
    TestVideo video;
    video.path = folder + "long.avi";
    video.framesPerSecond = 25;
    for (int i = 0; i < 250; ++i)
        video.colours.push_back(kVideoDecoderColours[(i / 25) % kVideoDecoderColours.size()]);
    ASSERT_EQ("", writeTestVideo(video));
    auto decoder = std::unique_ptr<VideoDecoder>(new VideoDecoder());
    std::string error;
    ASSERT_TRUE(decoder->openFile(video.path, error)) << error;
    VideoDecodeThread thread(std::move(decoder));
    // However long the reader is left alone, it waits with a few pictures.
    thread.waitBeyond(100, std::chrono::milliseconds(2000));
    EXPECT_EQ(VideoDecodeThread::kMaxPictures, thread.queuedPictures());

    DecodedPicture picture;
    for (double time : {0.0, 1.5, 4.04, 9.96}) {
        for (double clock = 0; clock <= time; clock += 0.04) {
            thread.waitBeyond(clock, std::chrono::milliseconds(2000));
            thread.takeDuePicture(clock, picture);
            EXPECT_LE(thread.queuedPictures(), VideoDecodeThread::kMaxPictures);
        }
        EXPECT_NEAR(time, picture.time, 0.04 + 1e-6) << time;
        EXPECT_TRUE(videoDecoderNear(picture, kVideoDecoderColours[static_cast<int>(picture.time + 1e-6) % kVideoDecoderColours.size()]))
            << time;
        thread.seek(0);
    }
    thread.seek(9.99);
    thread.waitBeyond(10, std::chrono::milliseconds(2000));
    EXPECT_TRUE(thread.takeDuePicture(10, picture));
    EXPECT_NEAR(9.96, picture.time, 1e-3);
    EXPECT_TRUE(thread.finished());
    std::string failure;
    EXPECT_FALSE(thread.failed(failure));
}

} // namespace
} // namespace test
} // namespace kite
