// A game in kite-app playing the H.264 MP4s FFmpeg writes with a display
// matrix, as a phone records its upright video: the picture is stored sideways
// and the matrix says how to turn it; a matrix may mirror it too (as a front
// camera's), or an H.264 orientation message in the pictures turn them. Each
// plays in a ktexp.VideoPlayer over the whole 480 x 320 view with its aspect
// ratio kept, and is seen turned as FFmpeg's own command line shows it: the
// four coloured quarters in their places, an upright picture as a tall strip
// in the middle of the view.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kite/platform/Image.h"
#include "tests/app/AppProcess.h"
#include "tests/app/AppVideoClips.h"

namespace kite {
namespace test {
namespace {

// Plays KITE_TEST_VIDEO fitted to the view and captures the screen 0.3 s
// into the playing; ends the run when the capture is written.
const char* const kAppVideoTurnStart = R"(
video:setKeepAspectRatioEnabled(true)
local played, waited = nil, 0
video:addEventListener(function(sender, event)
    release_print('video event ' .. event)
    if event == 0 then played = 0 elseif event == 2 then os.exit(0) end
end)
)";

// Its frames, after kAppVideoPlayFile.
const char* const kAppVideoTurnFrames = R"(
director:getScheduler():scheduleScriptFunc(function(dt)
    waited = waited + dt
    if played then
        played = played + dt
        if played >= 0.3 and played - dt < 0.3 then
            kt.utils:captureScreen(function(saved)
                release_print('captured ' .. tostring(saved))
                os.exit(0)
            end, 'turned.png')
        end
    end
    if waited > 5 then
        release_print('gave up')
        os.exit(0)
    end
end, 0, false)
)";

typedef std::array<int, 3> AppVideoTurnColour;

const AppVideoTurnColour kTurnRed = {255, 0, 0}, kTurnGreen = {0, 255, 0}, kTurnBlue = {0, 0, 255},
                         kTurnWhite = {255, 255, 255}, kTurnBlack = {0, 0, 0};

// The colour at (x, y) of an image file, rows top first; -1s when it has no
// such pixel.
AppVideoTurnColour appVideoTurnPixel(const std::string& path, int x, int y)
{
    Image* image = new Image();
    AppVideoTurnColour colour = {-1, -1, -1};
    if (image->initWithImageFile(path) && x < image->getWidth() && y < image->getHeight()) {
        const int bytes = image->hasAlpha() ? 4 : 3;
        const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * bytes;
        colour = {p[0], p[1], p[2]};
    }
    image->release();
    return colour;
}

// Writes a, b, c and d (each 1, 0 or -1) into the display matrix of an MP4
// file's first track header, as FFmpeg's muxer writes none that mirrors.
bool appVideoTurnWriteMatrix(const std::string& path, const std::array<int, 4>& matrix)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t header = bytes.find("tkhd");
    if (header == std::string::npos || header + 8 >= bytes.size())
        return false;
    // After the version: times, track, duration (longer in version 1),
    // reserved words, layer, group, volume.
    const size_t at = header + 8 + (bytes[header + 4] == 1 ? 32 : 20) + 16;
    const int32_t values[9] = {matrix[0] * 65536, matrix[1] * 65536, 0, matrix[2] * 65536, matrix[3] * 65536, 0, 0, 0, 1 << 30};
    std::string written;
    for (int32_t value : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            written += static_cast<char>((static_cast<uint32_t>(value) >> shift) & 0xff);
    if (at + written.size() > bytes.size())
        return false;
    file.seekp(static_cast<std::streamoff>(at));
    file.write(written.data(), static_cast<std::streamsize>(written.size()));
    return static_cast<bool>(file);
}

std::string appVideoTurnText(const AppVideoTurnColour& colour)
{
    char text[32];
    snprintf(text, sizeof(text), "(%d,%d,%d)", colour[0], colour[1], colour[2]);
    return text;
}

bool appVideoTurnNear(const AppVideoTurnColour& seen, const AppVideoTurnColour& expected)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(seen[i] - expected[i]) > 24)
            return false;
    return true;
}

TEST(AppVideoTurn, APhonesUprightVideoShowsTurnedAsItsMatrixSays)
{
    TempFolder bundle;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", std::string(kAppVideoScene) + kAppVideoTurnStart + kAppVideoPlayFile + kAppVideoTurnFrames);
    bundle.write("res/.keep", "");
    // Stored 64 x 48: red top left, green top right, blue bottom left,
    // white bottom right; a second of it at ten pictures a second.
    const std::string stored = bundle.path() + "/stored.mp4";
    ASSERT_EQ("", runFFmpeg("-f lavfi -i color=c=red:s=32x24:r=10:d=1"
                            " -f lavfi -i color=c=lime:s=32x24:r=10:d=1 -f lavfi -i color=c=blue:s=32x24:r=10:d=1"
                            " -f lavfi -i color=c=white:s=32x24:r=10:d=1 -filter_complex"
                            " \"[0:v][1:v]hstack[t];[2:v][3:v]hstack[b];[t][b]vstack[v]\" -map [v]"
                            " -c:v libx264 -pix_fmt yuv420p "
                            + stored));

    struct Case
    {
        std::string name;
        // FFmpeg's options copying the stored clip: the rotation its muxer
        // is given, whose display matrix turns the picture the other way
        // round (270: a turn clockwise, as a phone held upright records),
        // or an orientation message its H.264 filter puts in (turning
        // anticlockwise).
        std::string options;
        // The matrix's a, b, c and d written over the muxer's, when there
        // are any: the four mirrors.
        std::array<int, 4> matrix;
        // The clip whose first picture FFmpeg's command line shows as this
        // one is to be seen: itself, or where FFmpeg reads no orientation
        // message, the clip with its turn in the matrix.
        std::string reference;
        bool upright;
        // Top left, top right, bottom left, bottom right, as shown.
        std::array<AppVideoTurnColour, 4> quarters;
    };
    const Case cases[] = {
        {"turned0.mp4", "-metadata:s:v:0 rotate=0", {}, "", false, {kTurnRed, kTurnGreen, kTurnBlue, kTurnWhite}},
        {"turned90.mp4", "-metadata:s:v:0 rotate=90", {}, "", true, {kTurnGreen, kTurnWhite, kTurnRed, kTurnBlue}},
        {"turned180.mp4", "-metadata:s:v:0 rotate=180", {}, "", false, {kTurnWhite, kTurnBlue, kTurnGreen, kTurnRed}},
        {"turned270.mp4", "-metadata:s:v:0 rotate=270", {}, "", true, {kTurnBlue, kTurnRed, kTurnWhite, kTurnGreen}},
        // Left to right, top to bottom, across each diagonal.
        {"mirrored.mp4", "", {-1, 0, 0, 1}, "", false, {kTurnGreen, kTurnRed, kTurnWhite, kTurnBlue}},
        {"flipped.mp4", "", {1, 0, 0, -1}, "", false, {kTurnBlue, kTurnWhite, kTurnRed, kTurnGreen}},
        {"transposed.mp4", "", {0, 1, 1, 0}, "", true, {kTurnRed, kTurnBlue, kTurnGreen, kTurnWhite}},
        {"antitransposed.mp4", "", {0, -1, -1, 0}, "", true, {kTurnWhite, kTurnGreen, kTurnBlue, kTurnRed}},
        // In the first picture only; it holds for the coded sequence.
        {"message90.mp4", "-bsf:v h264_metadata=display_orientation=insert:rotate=90", {}, "turned90.mp4", true, {kTurnGreen, kTurnWhite, kTurnRed, kTurnBlue}},
    };
    for (const Case& c : cases) {
        const std::string& name = c.name;
        const std::string clip = bundle.path() + "/res/" + name;
        ASSERT_EQ("", runFFmpeg("-i " + stored + " -c copy " + c.options + " " + clip));
        if (c.matrix != std::array<int, 4>()) {
            ASSERT_TRUE(appVideoTurnWriteMatrix(clip, c.matrix)) << name;
        }
        // FFmpeg's command line shows the first picture so.
        const std::string shown = bundle.path() + "/shown-" + name + ".png";
        ASSERT_EQ("", runFFmpeg("-i " + (c.reference.empty() ? clip : bundle.path() + "/res/" + c.reference) + " -frames:v 1 " + shown));
        const int shownWidth = c.upright ? 48 : 64, shownHeight = c.upright ? 64 : 48;
        for (int i = 0; i < 4; ++i) {
            const AppVideoTurnColour seen = appVideoTurnPixel(shown, (i % 2 * 2 + 1) * shownWidth / 4,
                                                              (i / 2 * 2 + 1) * shownHeight / 4);
            EXPECT_TRUE(appVideoTurnNear(seen, c.quarters[static_cast<size_t>(i)]))
                << name << " by FFmpeg, quarter " << i << ": " << appVideoTurnText(seen);
        }

        TempFolder documents;
        AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000", "--fixed-dt"},
                            {"KITE_AUDIO_DEVICE=null", "KITE_TEST_VIDEO=res/" + name});
        ASSERT_EQ(0, run.status) << name << "\n"
                                 << run.out << run.err;
        ASSERT_NE(-1, lineIndex(run.lines, "[LUA-print] captured true")) << name << "\n"
                                                                         << run.out;
        // Fitted to the view: upright, 240 x 320 from x 120; else 427 x 320
        // from x 27.
        const std::string shot = documents.path() + "/turned.png";
        const int left = c.upright ? 120 : 27, width = c.upright ? 240 : 426;
        for (int i = 0; i < 4; ++i) {
            const AppVideoTurnColour seen = appVideoTurnPixel(shot, left + (i % 2 * 2 + 1) * width / 4, i / 2 * 160 + 80);
            EXPECT_TRUE(appVideoTurnNear(seen, c.quarters[static_cast<size_t>(i)]))
                << name << ", quarter " << i << ": " << appVideoTurnText(seen);
        }
        // The bars beside the picture: wide beside an upright one.
        for (int x : {10, 100, 380, 469}) {
            const bool bar = x < 27 || x > 453 || c.upright;
            const AppVideoTurnColour seen = appVideoTurnPixel(shot, x, 80);
            EXPECT_TRUE(appVideoTurnNear(seen, bar ? kTurnBlack : c.quarters[x < 240 ? 0 : 1]))
                << name << ", at x " << x << ": " << appVideoTurnText(seen);
        }
    }
}

} // namespace
} // namespace test
} // namespace kite
