// The video decoder on FFmpeg: the containers and codecs of Debian's build
// that the player is tested with, written here by FFmpeg's own encoders,
// give every picture at its time in its colour and the whole sound track,
// whole at widths the scaler's pixel blocks do not divide;
// a seek goes back to the picture at its target; bytes in memory read as a
// file does; input that is no video, cut short or too large is refused
// with a reason. The decoding thread keeps its queue bounded over a long
// video, reads Ogg's sound ahead of its pictures and hands out pictures as
// they come due. Streams from loopback
// servers: http and https (a test authority trusted, another not), and no
// other protocol, also through redirects and playlists; a bounded number of
// redirects; a stream cut short or stalled fails in its time, and the
// decoding thread's end interrupts a stalled read at once.

#include "kite/platform/linux/VideoDecodeThread.h"
#include "kite/platform/linux/VideoDecoder.h"
#include "tests/support/FFmpegCommand.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestVideoWriter.h"

#include <gtest/gtest.h>

#include <chrono>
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
        if (c.sound[0]) {
            EXPECT_NEAR(0.6, sound, 0.06) << c.file;
        }

        ASSERT_TRUE(decoder.seek(0.35));
        VideoDecoder::Step step;
        do
            step = decoder.next(picture, piece, error);
        while (step == VideoDecoder::Step::SOUND);
        ASSERT_EQ(VideoDecoder::Step::PICTURE, step) << c.file;
        EXPECT_LE(picture.time, 0.35) << c.file << ": a seek lands at or before its target";
    }
}

// The scaler draws whole blocks of pixels; a width that is no multiple of
// them still gives pictures of its own size, every row whole.
TEST_F(VideoDecoderTest, PicturesOfAnyEvenWidthComeWholeRowByRow)
{
    const int sizes[][2] = {{70, 30}, {18, 10}, {130, 2}};
    for (const auto& size : sizes) {
        TestVideo video;
        video.path = folder + "odd-" + std::to_string(size[0]) + ".mkv";
        video.codec = "mpeg4";
        video.width = size[0];
        video.height = size[1];
        video.colours = {kVideoDecoderColours[0], kVideoDecoderColours[2]};
        ASSERT_EQ("", writeTestVideo(video)) << video.path;

        VideoDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.openFile(video.path, error)) << error;
        DecodedPicture picture;
        DecodedSound piece;
        for (const auto& colour : video.colours) {
            ASSERT_EQ(VideoDecoder::Step::PICTURE, decoder.next(picture, piece, error)) << error;
            ASSERT_EQ(size[0], picture.width);
            ASSERT_EQ(size[1], picture.height);
            ASSERT_EQ(static_cast<size_t>(size[0]) * size[1] * 4, picture.rgba.size());
            for (size_t pixel = 0; pixel < picture.rgba.size() / 4; ++pixel) {
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(colour[c], picture.rgba[pixel * 4 + c], 24)
                        << size[0] << "x" << size[1] << " pixel " << pixel;
                ASSERT_EQ(255, picture.rgba[pixel * 4 + 3]);
            }
        }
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

// Ogg puts each second's sound after that second's pictures: the sound is
// read on ahead of the few pictures queued, their packets held undecoded,
// and every picture still comes, in order.
TEST_F(VideoDecoderTest, TheDecodingThreadReadsOggSoundAheadOfItsFewPictures)
{
    TestVideo video;
    video.path = folder + "ahead.ogv";
    video.codec = "libtheora";
    video.soundCodec = "libvorbis";
    video.framesPerSecond = 30;
    for (int i = 0; i < 90; ++i)
        video.colours.push_back(kVideoDecoderColours[static_cast<size_t>(i) % kVideoDecoderColours.size()]);
    ASSERT_EQ("", writeTestVideo(video));
    auto decoder = std::unique_ptr<VideoDecoder>(new VideoDecoder());
    std::string error;
    ASSERT_TRUE(decoder->openFile(video.path, error)) << error;
    VideoDecodeThread thread(std::move(decoder));

    double sound = 0;
    DecodedSound piece;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sound < 2.94 && std::chrono::steady_clock::now() < deadline) {
        if (thread.takeSound(piece))
            sound += static_cast<double>(piece.samples.size() / 2) / VideoDecoder::kSoundRate;
        else
            thread.waitBeyond(100, std::chrono::milliseconds(10));
        ASSERT_LE(thread.queuedPictures(), VideoDecodeThread::kMaxPictures);
    }
    EXPECT_NEAR(3.0, sound, 0.06);
    EXPECT_EQ(VideoDecodeThread::kMaxPictures, thread.queuedPictures());

    DecodedPicture picture;
    int pictures = 0;
    for (double clock = 0; clock < 3; clock += 1.0 / 30) {
        thread.waitBeyond(clock, std::chrono::milliseconds(2000));
        if (!thread.takeDuePicture(clock, picture))
            continue;
        EXPECT_NEAR(clock, picture.time, 1e-3);
        EXPECT_TRUE(videoDecoderNear(picture, video.colours[static_cast<size_t>(pictures)])) << pictures;
        ++pictures;
    }
    EXPECT_EQ(90, pictures);
    EXPECT_TRUE(thread.finished());
}

// An H.264 orientation message, which FFmpeg's H.264 filter puts in the first
// picture (repetition period 1), turns every picture of its coded sequence:
// all of a clip of one sequence (in an MP4 and in MPEG-TS), the first five of
// a clip whose sequences start every five pictures (the filter puts the later
// sequences' messages after their pictures' data, where FFmpeg's decoder
// reads none). Its period made 0, it turns its own picture only.
TEST_F(VideoDecoderTest, AnOrientationMessageTurnsThePicturesOfItsSequence)
{
    // Stored 64 x 48: red top left, green top right, blue bottom left, white
    // bottom right; turned a quarter anticlockwise, green at the top left.
    const std::string quarters = "-f lavfi -i color=c=red:s=32x24:r=10:d=1 -f lavfi -i color=c=lime:s=32x24:r=10:d=1"
                                 " -f lavfi -i color=c=blue:s=32x24:r=10:d=1 -f lavfi -i color=c=white:s=32x24:r=10:d=1"
                                 " -filter_complex \"[0:v][1:v]hstack[t];[2:v][3:v]hstack[b];[t][b]vstack[v]\" -map [v]"
                                 " -c:v libx264 -pix_fmt yuv420p -bsf:v h264_metadata=display_orientation=insert:rotate=90 ";
    ASSERT_EQ("", runFFmpeg(quarters + folder + "message.mp4"));
    ASSERT_EQ("", runFFmpeg(quarters + "-g 5 " + folder + "sequences.mp4"));
    // MPEG-TS: the units after start codes.
    ASSERT_EQ("", runFFmpeg(quarters + folder + "message.ts"));
    // The message's last byte, with a period of 1 (010) or of 0 (1).
    for (const char* clip : {"message.mp4", "message.ts"}) {
        std::string bytes = kite::test::readFile(folder + clip);
        const size_t message = bytes.find(std::string("\x2f\x03\x08\x00\x09", 5));
        ASSERT_NE(std::string::npos, message) << clip;
        bytes[message + 4] = '\x14';
        std::ofstream(folder + "once" + std::string(clip).substr(7), std::ios::binary) << bytes;
    }
    const struct
    {
        const char* file;
        int turned;
    } cases[] = {{"message.mp4", 10}, {"sequences.mp4", 5}, {"message.ts", 10}, {"once.mp4", 1}, {"once.ts", 1}};
    for (const auto& c : cases) {
        VideoDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.openFile(folder + c.file, error)) << c.file << ": " << error;
        DecodedPicture picture;
        DecodedSound sound;
        int pictures = 0;
        for (VideoDecoder::Step step; (step = decoder.next(picture, sound, error)) != VideoDecoder::Step::END;) {
            ASSERT_EQ(VideoDecoder::Step::PICTURE, step) << c.file << ": " << error;
            const bool turned = pictures < c.turned;
            EXPECT_EQ(turned ? 48 : 64, picture.width) << c.file << " picture " << pictures;
            EXPECT_EQ(turned ? 64 : 48, picture.height) << c.file << " picture " << pictures;
            const uint8_t* topLeft = picture.rgba.data() + (static_cast<size_t>(picture.height / 4) * picture.width + picture.width / 4) * 4;
            EXPECT_NEAR(turned ? 0 : 255, topLeft[0], 24) << c.file << " picture " << pictures;
            EXPECT_NEAR(turned ? 255 : 0, topLeft[1], 24) << c.file << " picture " << pictures;
            ++pictures;
        }
        EXPECT_EQ(10, pictures) << c.file;
    }
}

// After a seek the latest picture at or before the target is held until a
// later one shows it is the one showing there; held, it takes a place in the
// queue's bound. Here the picture at 1.3 s is stamped 0.6 s: after the
// target's and the two past it are queued, it is held in the target's
// place, and the next one would queue both.
TEST_F(VideoDecoderTest, TheDecodingThreadsQueueStaysBoundedAfterASeek)
{
    const std::string path = folder + "disordered.mkv";
    ASSERT_EQ("", runFFmpeg("-f lavfi -i testsrc=s=64x48:r=10:d=2 -c:v mjpeg"
                            " -bsf:v \"setts=dts=DTS-1000:pts=if(eq(N\\,13)\\,PTS-700\\,PTS)\" "
                            + path));
    auto decoder = std::unique_ptr<VideoDecoder>(new VideoDecoder());
    std::string error;
    ASSERT_TRUE(decoder->openFile(path, error)) << error;
    VideoDecodeThread thread(std::move(decoder));
    thread.seek(1.05);
    DecodedPicture picture;
    int taken = 0;
    for (double clock = 1.05; clock < 2.5; clock += 0.1) {
        // The reader waits with its queue full, or at the end.
        thread.waitBeyond(100, std::chrono::milliseconds(2000));
        EXPECT_LE(thread.queuedPictures(), VideoDecodeThread::kMaxPictures) << clock;
        taken += thread.takeDuePicture(clock, picture) ? 1 : 0;
    }
    EXPECT_NEAR(1.9, picture.time, 1e-3);
    EXPECT_GE(taken, 8);
    EXPECT_TRUE(thread.finished());
}

// What a decoder read of a stream: whether it opened, its pictures' colours
// (the index of each in kVideoDecoderColours, -1 for another), how the
// reading ended and why.
struct VideoStreamRead
{
    bool opened = false;
    std::vector<int> pictures;
    VideoDecoder::Step end = VideoDecoder::Step::END;
    std::string error;
};

class VideoStreamTest : public VideoDecoderTest
{
protected:
    void SetUp() override
    {
        VideoDecoderTest::SetUp();
        if (HasFatalFailure())
            return;
        TestVideo video;
        video.path = folder + "movie.avi";
        video.colours = kVideoDecoderColours;
        video.soundCodec = "pcm_s16le";
        ASSERT_EQ("", writeTestVideo(video));
        movie = video.path;
        ASSERT_GT(http.port(), 0);
    }

    VideoStreamRead read(const std::string& url, const VideoDecoder::StreamSettings& settings = {})
    {
        VideoStreamRead result;
        VideoDecoder decoder;
        result.opened = decoder.openURL(url, settings, result.error);
        if (!result.opened)
            return result;
        DecodedPicture picture;
        DecodedSound sound;
        for (;;) {
            result.end = decoder.next(picture, sound, result.error);
            if (result.end != VideoDecoder::Step::PICTURE && result.end != VideoDecoder::Step::SOUND)
                return result;
            if (result.end == VideoDecoder::Step::PICTURE) {
                int index = -1;
                for (size_t i = 0; i < kVideoDecoderColours.size() && index < 0; ++i)
                    if (videoDecoderNear(picture, kVideoDecoderColours[i]))
                        index = static_cast<int>(i);
                result.pictures.push_back(index);
            }
        }
    }

    static std::vector<int> allPictures()
    {
        std::vector<int> all;
        for (size_t i = 0; i < kVideoDecoderColours.size(); ++i)
            all.push_back(static_cast<int>(i));
        return all;
    }

    std::string movie;
    LoopbackServer http {"video_server.py", {scratch.path()}};
};

TEST_F(VideoStreamTest, OnlyHttpAndHttpsPlayWithinTheRedirectLimitAndTrustedAuthorities)
{
    TestCertificates certificates("video-tls", TestCertificates::Key::EC_P256,
                                  {{"server", "IP:127.0.0.1"}, {"other", "DNS:other.example"}});
    TestCertificates stranger("video-tls-other", TestCertificates::Key::EC_P256, {});
    ASSERT_TRUE(certificates.ready() && stranger.ready());
    LoopbackServer https("video_server.py", {folder, certificates.path("server.pem"), certificates.path("server.key")});
    LoopbackServer misnamed("video_server.py", {folder, certificates.path("other.pem"), certificates.path("other.key")});
    LoopbackServer selfSigned("video_server.py", {folder, certificates.path("self.pem"), certificates.path("self.key")});
    ASSERT_GT(https.port(), 0);
    ASSERT_GT(misnamed.port(), 0);
    ASSERT_GT(selfSigned.port(), 0);
    const std::string ca = certificates.path("ca.pem");

    // What each URL reads to: every picture, or a refusal for its reason.
    struct Case
    {
        std::string url;
        std::string caFile;
        const char* refused;
    };
    const char* const kPlays = nullptr;
    const char* const kNotAStream = "not an http or https URL";
    const char* const kUntrusted = "Peer certificate failed verification";
    const Case cases[] = {
        {http.url("http", "/files/movie.avi"), "", kPlays},
        {"HTTP" + http.url("http", "/files/movie.avi").substr(4), "", kPlays},
        // Five redirects are followed, a sixth is not.
        {http.url("http", "/redirect/5/movie.avi"), "", kPlays},
        {http.url("http", "/redirect/6/movie.avi"), "", "Input/output error"},
        // No other protocol: not where the server redirects, nor where a
        // playlist names a segment (its http segment plays).
        {http.url("http", "/to-file/movie.avi"), "", "Invalid argument"},
        {http.url("http", "/list/movie.avi"), "", kPlays},
        {http.url("http", "/file-list/movie.avi"), "", "Protocol 'file' not on whitelist"},
        // The test authority trusted plays; the system's anchors, another
        // authority, a certificate for another name and a self-signed one
        // do not, nor a server that speaks no TLS.
        {https.url("https", "/files/movie.avi"), ca, kPlays},
        {https.url("https", "/redirect/2/movie.avi"), ca, kPlays},
        // A playlist's segments are held to the same trust.
        {https.url("https", "/list-at/" + std::to_string(https.port()) + "/movie.avi"), ca, kPlays},
        {https.url("https", "/list-at/" + std::to_string(misnamed.port()) + "/movie.avi"), ca,
         "does not match hostname 127.0.0.1"},
        {https.url("https", "/files/movie.avi"), "", kUntrusted},
        {https.url("https", "/files/movie.avi"), stranger.path("ca.pem"), kUntrusted},
        {misnamed.url("https", "/files/movie.avi"), ca, "does not match hostname 127.0.0.1"},
        {selfSigned.url("https", "/files/movie.avi"), ca, kUntrusted},
        {http.url("https", "/files/movie.avi"), ca, "TLS"},
        // Not a stream URL: a file of any kind, FFmpeg's other protocols, a
        // URL carrying header lines or spaces; nothing listening.
        {movie, "", kNotAStream},
        {"file://" + movie, "", kNotAStream},
        {"concat:" + movie + "|" + movie, "", kNotAStream},
        {"subfile,,start,0,end,0,,:" + movie, "", kNotAStream},
        {"tcp://127.0.0.1:" + std::to_string(http.port()), "", kNotAStream},
        {http.url("http", "/files/movie.avi\r\nX-Injected: 1"), "", kNotAStream},
        {http.url("http", "/files/movie.avi with a space"), "", kNotAStream},
        {"http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/files/movie.avi", "", "Connection refused"},
        // A script's endless URL is cut to FFmpeg's own bounds, and asks for nothing served.
        {http.url("http", "/files/" + std::string(100000, 'm')), "", "Server returned 404 Not Found"},
    };
    for (const Case& c : cases) {
        VideoDecoder::StreamSettings settings;
        settings.caFile = c.caFile;
        const VideoStreamRead result = read(c.url, settings);
        if (c.refused == kPlays) {
            EXPECT_TRUE(result.opened) << c.url << ": " << result.error;
            EXPECT_EQ(allPictures(), result.pictures) << c.url;
            EXPECT_EQ(VideoDecoder::Step::END, result.end) << c.url << ": " << result.error;
        } else {
            EXPECT_FALSE(result.opened) << c.url;
            EXPECT_NE(std::string::npos, result.error.find(c.refused)) << c.url << ": " << result.error;
        }
    }
}

TEST_F(VideoStreamTest, AServedStreamSeeksLikeAFile)
{
    VideoDecoder stream;
    VideoDecoder file;
    std::string error;
    ASSERT_TRUE(stream.openURL(http.url("http", "/files/movie.avi"), {}, error)) << error;
    ASSERT_TRUE(file.openFile(movie, error)) << error;
    EXPECT_TRUE(stream.hasSound());
    EXPECT_NEAR(file.duration(), stream.duration(), 1e-6);
    // Each seek lands where the file's does, and reads on from there.
    for (double target : {0.35, 0.0, 0.55, 0.15}) {
        std::vector<double> landed;
        for (VideoDecoder* decoder : {&stream, &file}) {
            ASSERT_TRUE(decoder->seek(target)) << target;
            DecodedPicture picture;
            DecodedSound sound;
            VideoDecoder::Step step;
            do
                step = decoder->next(picture, sound, error);
            while (step == VideoDecoder::Step::SOUND);
            ASSERT_EQ(VideoDecoder::Step::PICTURE, step) << target << ": " << error;
            EXPECT_LE(picture.time, target + 1e-6) << target;
            landed.push_back(picture.time);
        }
        EXPECT_NEAR(landed[1], landed[0], 1e-6) << target;
    }
}

TEST_F(VideoStreamTest, AStreamCutShortOrStalledFailsInItsTime)
{
    struct Case
    {
        std::string path;
        bool opens;
        const char* reason;
    };
    const Case cases[] = {
        {"/cut/movie.avi", true, "reading broke off: Input/output error (Stream ends prematurely"},
        {"/stall/movie.avi", true, "reading broke off: Connection timed out"},
        {"/stall-open", false, "Connection timed out"},
    };
    VideoDecoder::StreamSettings settings;
    settings.timeoutMilliseconds = 1000;
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const VideoStreamRead result = read(http.url("http", c.path), settings);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(c.opens, result.opened) << c.path << ": " << result.error;
        if (c.opens) {
            EXPECT_EQ(VideoDecoder::Step::FAILED, result.end) << c.path;
            EXPECT_LT(result.pictures.size(), kVideoDecoderColours.size()) << c.path;
        }
        EXPECT_NE(std::string::npos, result.error.find(c.reason)) << c.path << ": " << result.error;
        EXPECT_LT(seconds, 5.0) << c.path;
    }
}

TEST_F(VideoStreamTest, TheDecodingThreadsEndInterruptsAStalledStream)
{
    for (const char* path : {"/stall-open", "/stall/movie.avi"}) {
        const std::string url = http.url("http", path);
        auto thread = std::unique_ptr<VideoDecodeThread>(
            new VideoDecodeThread(std::unique_ptr<VideoDecoder>(new VideoDecoder()),
                                  [url](VideoDecoder& decoder, std::string& error) {
                                      return decoder.openURL(url, {}, error);
                                  }));
        // The stalled one opens, hands out what came and then waits on the
        // network (for ten seconds before it would give up).
        thread->waitBeyond(100, std::chrono::milliseconds(1000));
        std::string error;
        EXPECT_FALSE(thread->failed(error)) << path << ": " << error;
        EXPECT_EQ(std::string(path) != "/stall-open", thread->isOpen()) << path;
        const auto start = std::chrono::steady_clock::now();
        thread.reset();
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0) << path;
    }
}

} // namespace
} // namespace test
} // namespace kite
