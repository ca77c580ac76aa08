// The video's sound output on openal-soft's null device, which mixes in
// real time: a source that ran dry before the next pieces came plays them
// all, from the first, as the player queues them on its next frame.

#include "kite/platform/linux/VideoSoundOutput.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kite {
namespace test {
namespace {

DecodedSound videoSoundPiece(double time, double seconds)
{
    DecodedSound piece;
    piece.time = time;
    piece.samples.assign(static_cast<size_t>(seconds * VideoDecoder::kSoundRate) * 2, 8000);
    return piece;
}

TEST(VideoSoundOutputTest, ASourceThatRanDryPlaysEveryPieceQueuedAfter)
{
    ScopedEnv drivers {"ALSOFT_DRIVERS", std::string("null")};
    ScopedEnv device {"KITE_AUDIO_DEVICE", std::nullopt};
    std::unique_ptr<VideoSoundOutput> output = VideoSoundOutput::open();
    ASSERT_NE(output, nullptr) << "openal-soft's null device did not open";

    output->queue(videoSoundPiece(0.0, 0.05));
    output->play();
    double heard = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (output->clock(heard) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(output->clock(heard)) << "the first piece did not play out";

    // The next frame: pieces while the output wants more, then play.
    for (int i = 0; i < 3 && output->wantsMore(); ++i)
        output->queue(videoSoundPiece(1.0 + 0.5 * i, 0.5));
    output->play();
    ASSERT_TRUE(output->clock(heard));
    EXPECT_GE(heard, 1.0);
    EXPECT_LT(heard, 1.5) << "the source plays from a later piece: the ones before it were dropped unheard";
    EXPECT_NEAR(output->played(), 0.05, 1e-9);
}

} // namespace
} // namespace test
} // namespace kite
