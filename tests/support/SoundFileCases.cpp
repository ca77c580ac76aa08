#include "tests/support/SoundFileCases.h"

#include "tests/support/FFmpegCommand.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSoundWriter.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>

namespace kite {
namespace test {

namespace {

// A rising sweep from 300 Hz, at the level given; the second stream of the
// chained file falls instead.
std::string sweep(double seconds, double level = 0.5, bool falling = false)
{
    char source[200];
    snprintf(source, sizeof(source), "-f lavfi -i \"aevalsrc=exprs=%.2f*sin(2*PI*(%s*t%s200*t*t)):s=48000:d=%.3f\"", level,
             falling ? "900" : "300", falling ? "-" : "+", seconds);
    return source;
}

void putBE32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(value >> (24 - 8 * i));
}

bool writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out);
}

// Runs the commands side by side; what failed, in their order.
std::string runAll(const std::vector<std::function<std::string()>>& commands)
{
    std::vector<std::future<std::string>> running;
    for (const auto& command : commands)
        running.push_back(std::async(std::launch::async, command));
    std::string error;
    for (auto& result : running)
        error += result.get();
    return error;
}

// The file with the bytes of the packets' sound (after `header` bytes of
// each) all 0xff, where they do not decode.
std::string damage(const std::string& from, const std::string& to, size_t first, size_t count, size_t header)
{
    std::string bytes = readFile(from);
    const std::vector<TestSoundPacket> packets = testSoundPackets(from);
    if (packets.size() < first + count + 20)
        return from + " has too few packets";
    for (size_t i = first; i < first + count; ++i)
        bytes.replace(size_t(packets[i].offset) + header, size_t(packets[i].size) - header, size_t(packets[i].size) - header, '\xff');
    return writeBytes(to, bytes) ? "" : "cannot write " + to;
}

} // namespace

std::string writeSoundFileCases(const std::string& folder, std::vector<SoundFileCase>* cases)
{
    cases->clear();
    auto at = [&](const std::string& name) { return "'" + folder + "/" + name + "'"; };
    auto write = [&](const std::string& name, const std::string& arguments) {
        return [=] { return runFFmpeg(arguments + " " + at(name)); };
    };
    const std::string aac = " -c:a aac -aac_pns 0 -b:a 96k";
    struct Wave
    {
        const char* name;
        const char* codec;
        double level;
        int tolerance;
    };
    // libsndfile's IMA decoder works out each step's change with the
    // standard's shifts, FFmpeg's with a multiplication.
    const Wave waves[] = {
        {"float32.wav", "pcm_f32le", 0.5, 0},
        {"float64.wav", "pcm_f64le", 0.8, 0},
        {"unsigned8.wav", "pcm_u8", 0.5, 0},
        {"signed24.wav", "pcm_s24le", 0.5, 0},
        {"ima-adpcm.wav", "adpcm_ima_wav", 0.5, 32},
        {"ms-adpcm.wav", "adpcm_ms", 0.5, 0},
    };
    std::vector<std::function<std::string()>> sources;
    for (const Wave& wave : waves)
        sources.push_back(write(wave.name, sweep(0.5, wave.level) + " -c:a " + wave.codec));
    sources.push_back(write("whole.m4a", sweep(3.0) + aac));
    sources.push_back(write("short.m4a", sweep(1.5) + aac));
    sources.push_back(write("intact.m4a", sweep(3.0) + aac));
    sources.push_back(write("stream.aac", sweep(3.0) + aac));
    sources.push_back(write("first.ogg", sweep(2.0) + " -c:a libvorbis"));
    sources.push_back(write("second.ogg", sweep(2.0, 0.4, true) + " -c:a libvorbis"));
    sources.push_back(write("whole.ogg", sweep(3.0) + " -c:a libvorbis"));
    sources.push_back(write("whole.opus", sweep(3.0) + " -c:a libopus"));
    sources.push_back(write("six.ogg", sweep(3.0) + " -ac 6 -c:a libvorbis"));
    std::string error = runAll(sources);
    if (!error.empty())
        return error;

    std::vector<std::function<std::string()>> derived;
    // Cut by FFmpeg's stream copy: the edit list starts inside a packet.
    derived.push_back([=] { return runFFmpeg("-ss 1.3 -i " + at("whole.m4a") + " -c copy " + at("trimmed.m4a")); });
    // The edit list of a 1.5 s file says 2,112 frames of priming, as other
    // encoders write them, and the 1,477 ms after them.
    derived.push_back([=] {
        std::string bytes = readFile(folder + "/short.m4a");
        const size_t edits = bytes.find("elst");
        if (edits == std::string::npos || edits + 20 > bytes.size())
            return std::string("no edit list in short.m4a");
        putBE32(bytes, edits + 12, 1477);
        putBE32(bytes, edits + 16, 2112);
        return writeBytes(folder + "/priming.m4a", bytes) ? std::string() : std::string("cannot write priming.m4a");
    });
    // 70 packets in a row that do not decode in 3 s; in ADTS, where each
    // packet keeps its 7-byte header, one packet and such a stretch.
    derived.push_back([=] { return damage(folder + "/intact.m4a", folder + "/damaged.m4a", 40, 70, 0); });
    derived.push_back([=] { return damage(folder + "/stream.aac", folder + "/damaged-packet.aac", 40, 1, 7); });
    derived.push_back([=] { return damage(folder + "/stream.aac", folder + "/damaged-stretch.aac", 50, 70, 7); });
    // Two Vorbis streams one after the other; Vorbis and Opus files of 3 s
    // with the last quarter of their bytes cut off; a mono stream, then one
    // of 6 channels cut so, whose length is counted by decoding.
    derived.push_back([=] {
        const bool written = writeBytes(folder + "/chained.ogg", readFile(folder + "/first.ogg") + readFile(folder + "/second.ogg"));
        const std::string six = readFile(folder + "/six.ogg");
        if (!writeBytes(folder + "/chained-six.ogg", readFile(folder + "/first.ogg") + six.substr(0, six.size() * 3 / 4)))
            return std::string("cannot write chained-six.ogg");
        for (const char* name : {"ogg", "opus"}) {
            const std::string bytes = readFile(folder + "/whole." + name);
            if (!writeBytes(folder + "/cut." + name, bytes.substr(0, bytes.size() * 3 / 4)))
                return std::string("cannot write cut.") + name;
        }
        return written ? std::string() : std::string("cannot write chained.ogg");
    });
    error = runAll(derived);
    if (!error.empty())
        return error;

    for (const Wave& wave : waves) {
        cases->push_back({});
        cases->back().name = wave.name;
        cases->back().tolerance = wave.tolerance;
    }
    // libvorbis and libopus decode Vorbis and Opus a little differently from
    // FFmpeg's own decoders.
    for (const auto& [name, tolerance] : {std::make_pair("trimmed.m4a", 0), std::make_pair("priming.m4a", 0),
                                          std::make_pair("damaged.m4a", 0), std::make_pair("stream.aac", 0),
                                          std::make_pair("damaged-packet.aac", 0), std::make_pair("damaged-stretch.aac", 0),
                                          std::make_pair("chained.ogg", 2), std::make_pair("chained-six.ogg", 2),
                                          std::make_pair("cut.ogg", 2), std::make_pair("cut.opus", 2)}) {
        cases->push_back({});
        cases->back().name = name;
        cases->back().tolerance = tolerance;
    }
    std::vector<std::function<std::string()>> decodes;
    for (SoundFileCase& sound : *cases) {
        sound.path = folder + "/" + sound.name;
        SoundFileCase* to = &sound;
        decodes.push_back([=] {
            // A stream of other channels ends the sound: the first is all.
            if (to->name == "chained-six.ogg")
                return ffmpegDecode(folder + "/first.ogg", &to->reference);
            if (to->name == "chained.ogg") {
                std::vector<int16_t> second;
                const std::string error = ffmpegDecode(folder + "/first.ogg", &to->reference) + ffmpegDecode(folder + "/second.ogg", &second);
                to->reference.insert(to->reference.end(), second.begin(), second.end());
                return error;
            }
            // A packet that does not decode is silence in its place.
            return ffmpegDecode(to->path, &to->reference, "aresample=async=1:min_hard_comp=0.001:first_pts=0");
        });
    }
    error = runAll(decodes);
    for (SoundFileCase& sound : *cases) {
        if (sound.name.size() > 4 && sound.name.compare(sound.name.size() - 4, 4, ".m4a") == 0) {
            const uint64_t length = uint64_t(std::llround(std::atof(ffprobeSound(sound.path, "duration").c_str()) * sound.rate));
            if (length == 0 || length > sound.frames())
                return "ffprobe gives no length of " + sound.name + " within its decode";
            sound.reference.resize(size_t(length) * size_t(sound.channels));
        }
        if (sound.frames() < 8000)
            return "FFmpeg decodes " + std::to_string(sound.frames()) + " frames of " + sound.name;
        const uint64_t frames = sound.frames();
        // The last is the one the app's test seeks to.
        sound.seeks = {5000, frames / 3, frames - 3000, frames / 2 + 777};
        if (sound.name == "damaged.m4a")
            sound.seeks.insert(sound.seeks.end(), {uint64_t(45 * 1024), uint64_t(112 * 1024)});
        if (sound.name == "damaged-stretch.aac")
            sound.seeks.insert(sound.seeks.end(), {uint64_t(60 * 1024), uint64_t(121 * 1024)});
        if (sound.name == "damaged-packet.aac")
            sound.seeks.insert(sound.seeks.end(), {uint64_t(40 * 1024 - 500), uint64_t(41 * 1024 + 10)});
        if (sound.name == "chained.ogg")
            sound.seeks.insert(sound.seeks.end(), {uint64_t(96000 - 1000), uint64_t(96000 + 100)});
    }
    return error;
}

int soundDifference(const SoundFileCase& sound, uint64_t at, const int16_t* samples, uint64_t frames)
{
    // Nothing to compare with: no tolerance passes it.
    if (at + frames > sound.frames())
        return INT_MAX;
    int differ = 0;
    const int16_t* expected = sound.reference.data() + at * uint64_t(sound.channels);
    for (uint64_t i = 0; i < frames * uint64_t(sound.channels); ++i)
        differ = std::max(differ, std::abs(int(samples[i]) - int(expected[i])));
    return differ;
}

} // namespace test
} // namespace kite
