// The sound-file decoders, wave and converting (libsndfile, and FFmpeg for
// the AAC files libsndfile refuses): whatever they accept gives a size that
// fits the format's frames and bytes that can all be read. The id-based
// engine's sound cache then decodes the same file on a silent OpenAL device:
// the decoding ends, and whatever it keeps can all be read. The streaming
// players' block reader seeks in it as they do (the middle, the start) and
// reads on, never past the length it gave; the AAC reader reads on to that
// length exactly.

#include "kite/audio/AudioDecoder.h"
#include "kite/audio/FFmpegAudioDecoder.h"
#include "kite/audio/openal/AudioCache.h"
#include "kite/audio/openal/CDOpenALSupport.h"

#include <AL/alc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void check(void* data, int32_t size, int32_t format)
{
    if (!data)
        return;
    int32_t frame = format == kite::kCDFormatMono8 ? 1 : format == kite::kCDFormatStereo16 ? 4
                                                                                           : 2;
    if (size < 0 || size % frame != 0)
        abort();
    volatile uint8_t sum = 0;
    for (int32_t i = 0; i < size; ++i)
        sum += static_cast<uint8_t*>(data)[i];
    free(data);
}

// The cache's outcome: a playable file has its PCM in one buffer, decoded to
// its end, or its first blocks kept for the players to stream on from.
void checkCache(const std::string& path)
{
    kite::experimental::AudioCache cache;
    cache.setFullPath(path);
    cache.readDataTask();
    if (!cache.isReady())
        return;
    if (!cache.isStreamed()) {
        if (cache.alBuffer() == 0 || cache.decodedBytes() != cache.pcmSize())
            abort();
        return;
    }
    volatile uint8_t sum = 0;
    for (int i = 0; i < kite::experimental::AudioCache::kStreamBufferCount; ++i) {
        const int32_t size = cache.streamBufferSize(i);
        if (size < 0 || uint32_t(size) > cache.streamBytes() || size % cache.frameBytes() != 0)
            abort();
        for (int32_t b = 0; b < size; ++b)
            sum += static_cast<uint8_t>(cache.streamBuffer(i)[b]);
    }
}

// A few blocks from each place a player seeks to.
void checkBlocks(const std::string& path)
{
    kite::experimental::AudioDecoder file;
    if (!file.open(path))
        return;
    const uint32_t block = 4096;
    std::vector<int16_t> samples(size_t(block) * file.channels());
    for (uint64_t at : {uint64_t(0), file.frames() / 2, uint64_t(0), file.frames()}) {
        if (!file.seek(at))
            continue;
        uint64_t position = at < file.frames() ? at : file.frames();
        for (int i = 0; i < 4; ++i) {
            const uint32_t got = file.read(samples.data(), block);
            if (got > block || position + got > file.frames())
                abort();
            position += got;
        }
    }
}

// What the AAC reader gives from the start and from its middle on: every
// frame to its length, the packets that do not decode as silence.
void checkLength(const std::string& path)
{
    kite::experimental::FFmpegAudioDecoder file;
    // Silence to a length past a minute at 48 kHz takes long: such files
    // get the block reads above only.
    if (!file.open(path) || file.frames() > uint64_t(48000) * 60)
        return;
    const uint32_t block = 4096;
    std::vector<int16_t> samples(size_t(block) * file.channels());
    for (uint64_t at : {uint64_t(0), file.frames() / 2}) {
        if (!file.seek(at))
            continue;
        uint64_t position = at;
        while (const uint32_t got = file.read(samples.data(), block)) {
            if (got > block || position + got > file.frames())
                abort();
            position += got;
        }
        if (position != file.frames())
            abort();
    }
}

} // namespace

// libsndfile (1.2.0) leaves a Vorbis stream's codec info allocated when the
// stream's headers are malformed and its open fails: the library's leak,
// found by mutating any Ogg Vorbis seed. The decoder's own handles are other
// allocations, still checked.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}

// A silent device and its context, current for the whole run: the cache
// makes its buffer in the current context.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (!context || !alcMakeContextCurrent(context))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The decoders read files: the input becomes an in-memory one.
    int fd = memfd_create("fuzz-sound", 0);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        std::string path = "/proc/self/fd/" + std::to_string(fd);
        int32_t bytes = 0, format = 0, rate = 0;
        check(kite::CDloadWaveAudioData(path, &bytes, &format, &rate), bytes, format);
        check(kite::CDloadCafAudioData(path, &bytes, &format, &rate), bytes, format);
        checkCache(path);
        checkBlocks(path);
        checkLength(path);
    }
    close(fd);
    return 0;
}
