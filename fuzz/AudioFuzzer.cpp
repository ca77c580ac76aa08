// The sound-file decoders, wave and converting: whatever they accept gives a
// size that fits the format's frames and bytes that can all be read.

#include "kite/audio/CDOpenALSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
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

} // namespace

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
    }
    close(fd);
    return 0;
}
