/*
 * Turns a sound file into one heap block of PCM with its size, format and sample rate, ready for
 * an OpenAL buffer. The file name's extension picks the way. A wave file is read whole, walked
 * chunk by chunk into a PcmLayout, checked, and its samples copied out unchanged; other files go
 * through AudioDecoder into a block that grows as frames arrive. A failure returns null and leaves
 * nothing for the caller to free.
 */
#include "kite/audio/openal/CDOpenALSupport.h"

#include "kite/audio/AudioDecoder.h"
#include "kite/base/Log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace kite {

namespace {

// What a container says about its samples, with the sample bytes in place.
struct PcmLayout
{
    bool linearPcm = false;
    bool isFloat = false;
    bool bigEndian = false;
    bool unsigned8 = false; // wave files store 8-bit samples offset by 128
    uint32_t channels = 0;
    uint32_t bitsPerChannel = 0;
    uint32_t bytesPerFrame = 0;
    double sampleRate = 0;
    size_t dataOffset = 0;
    size_t dataSize = 0;
};

bool readFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread gives 0 both at the end of the file and on a read error; only ferror tells them apart.
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

// These build numbers byte by byte, so neither the host's byte order nor the alignment of the
// pointer matters.
uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }

// RIFF (little-endian) or RIFX (big-endian) wave files.
bool parseWave(const std::vector<uint8_t>& file, PcmLayout& layout)
{
    if (file.size() < 12 || memcmp(file.data() + 8, "WAVE", 4) != 0) {
        return false;
    }
    bool big;
    if (memcmp(file.data(), "RIFF", 4) == 0) {
        big = false;
    } else if (memcmp(file.data(), "RIFX", 4) == 0) {
        big = true;
    } else {
        return false;
    }
    auto u16 = [big](const uint8_t* p) { return big ? be16(p) : le16(p); };
    auto u32 = [big](const uint8_t* p) { return big ? be32(p) : le32(p); };
    bool haveFormat = false;
    bool haveData = false;
    size_t pos = 12;
    // Eight bytes are a chunk's id and size. The walk ends at the first data chunk, so a format
    // chunk that comes after the samples is not seen and the file is refused.
    while (pos + 8 <= file.size() && !haveData) {
        const uint8_t* header = file.data() + pos;
        uint64_t size = u32(header + 4);
        size_t body = pos + 8;
        // The loop condition keeps body within the file, so this subtraction cannot wrap, and
        // comparing this way round avoids overflowing body + size.
        if (size > file.size() - body) {
            return false; // a chunk that claims more than the file holds
        }
        if (memcmp(header, "fmt ", 4) == 0) {
            if (size < 16) {
                return false;
            }
            const uint8_t* f = file.data() + body;
            uint32_t tag = u16(f);
            if (tag == 0xFFFE && size >= 26) {
                tag = u16(f + 24); // the first two bytes of the sub-format GUID
            }
            layout.linearPcm = tag == 1 || tag == 3;
            layout.isFloat = tag == 3;
            layout.channels = u16(f + 2);
            layout.sampleRate = u32(f + 4);
            layout.bytesPerFrame = u16(f + 12);
            layout.bitsPerChannel = u16(f + 14);
            haveFormat = true;
        } else if (memcmp(header, "data", 4) == 0) {
            layout.dataOffset = body;
            layout.dataSize = size_t(size);
            haveData = true;
        }
        // Chunks are padded to an even length that the size field leaves out: a chunk of 5 bytes
        // moves pos on by 8 + 5 + 1 = 14.
        pos = body + size_t(size) + (size & 1);
    }
    layout.bigEndian = big;
    layout.unsigned8 = true;
    return haveFormat && haveData;
}

bool plausible(const PcmLayout& layout)
{
    // The channel count is tested first because the later terms divide by it. For 16-bit stereo, 4
    // bytes per frame over 2 channels leave 2 bytes per sample, which hold up to 16 bits.
    return layout.channels >= 1 && layout.sampleRate >= 1 && layout.sampleRate < 1e7 && layout.bitsPerChannel >= 1
        && layout.bytesPerFrame >= layout.channels && layout.bytesPerFrame % layout.channels == 0
        && layout.bitsPerChannel <= 8 * (layout.bytesPerFrame / layout.channels);
}

} // namespace

void* CDloadWaveAudioData(const std::string& path, int32_t* outDataSize, int32_t* outDataFormat, int32_t* outSampleRate)
{
    std::vector<uint8_t> file;
    PcmLayout layout;
    if (!readFile(path, file) || !parseWave(file, layout)) {
        kite::log("CDSoundEngine: %s is not a wave file it can read", path.c_str());
        return nullptr;
    }
    // The last test wants tightly packed samples: 2 channels of 16 bits must make frames of 2 * 16
    // / 8 = 4 bytes. Together with plausible() it also rules out a frame size of 0, by which the
    // length is divided below.
    if (layout.channels > 2 || !layout.linearPcm || layout.isFloat || layout.bigEndian
        || (layout.bitsPerChannel != 8 && layout.bitsPerChannel != 16) || !plausible(layout)
        || layout.bytesPerFrame != layout.channels * layout.bitsPerChannel / 8) {
        kite::log("CDSoundEngine: %s has a sample format the wave decoder does not take", path.c_str());
        return nullptr;
    }
    // OpenAL takes whole frames only.
    size_t size = layout.dataSize - layout.dataSize % layout.bytesPerFrame;
    if (size > size_t(std::numeric_limits<int32_t>::max())) {
        return nullptr;
    }
    // At least one byte is asked for, so that null means out of memory only; a wave file with an
    // empty data chunk succeeds with size 0.
    void* data = calloc(size ? size : 1, 1);
    if (!data) {
        return nullptr;
    }
    memcpy(data, file.data() + layout.dataOffset, size);
    bool stereo = layout.channels > 1;
    *outDataSize = int32_t(size);
    *outDataFormat = layout.bitsPerChannel == 16 ? (stereo ? kCDFormatStereo16 : kCDFormatMono16)
                                                 : (stereo ? kCDFormatStereo8 : kCDFormatMono8);
    *outSampleRate = int32_t(layout.sampleRate);
    return data;
}

void* CDloadCafAudioData(const std::string& path, int32_t* outDataSize, int32_t* outDataFormat, int32_t* outSampleRate)
{
    experimental::AudioDecoder file;
    if (!file.open(path)) {
        kite::log("CDSoundEngine: %s is not a sound file it can read", path.c_str());
        return nullptr;
    }
    if (file.channels() > 2) {
        kite::log("CDSoundEngine: %s has more channels than the converting decoder takes", path.c_str());
        return nullptr;
    }
    const size_t channels = file.channels();
    // Each frame takes 2 bytes per channel and the total must fit the 32-bit size output: for
    // stereo the limit is 2147483647 / 4 = 536870911 frames.
    if (file.frames() > uint64_t(std::numeric_limits<int32_t>::max()) / (2 * channels)) {
        kite::log("CDSoundEngine: %s is too long to decode whole", path.c_str());
        return nullptr;
    }
    // The header's frame count only bounds the decoding: the buffer grows
    // with the frames that really decode, so a small file that claims hours
    // of sound takes no more memory than what it holds.
    const size_t declared = size_t(file.frames());
    size_t capacity = std::min<size_t>(declared, 1u << 16);
    int16_t* out = static_cast<int16_t*>(calloc(capacity ? capacity * 2 * channels : 1, 1));
    if (!out) {
        return nullptr;
    }
    // A compressed file may hold a little less than its header says.
    size_t frames = 0;
    while (frames < declared) {
        if (frames == capacity) {
            // Capacity doubles up to the declared count: 200000 declared frames get room for
            // 65536, then 131072, then 200000.
            const size_t grown = std::min(declared, capacity * 2);
            auto* bigger = static_cast<int16_t*>(realloc(out, grown * 2 * channels));
            if (!bigger) {
                // A failed realloc leaves the old block allocated, so it has to be freed here.
                free(out);
                kite::log("CDSoundEngine: %s is too long to decode whole", path.c_str());
                return nullptr;
            }
            out = bigger;
            capacity = grown;
        }
        // The cap of 1048576 frames a read keeps the count within 32 bits.
        uint32_t got = file.read(out + frames * channels, uint32_t(std::min<size_t>(capacity - frames, 1u << 20)));
        // The decoder has no more to give: what has been decoded so far is returned as the whole
        // sound.
        if (got == 0) {
            break;
        }
        frames += got;
    }
    *outDataSize = int32_t(frames * 2 * channels);
    *outDataFormat = channels == 2 ? kCDFormatStereo16 : kCDFormatMono16;
    *outSampleRate = int32_t(file.sampleRate());
    return out;
}

void* CDGetOpenALAudioData(const std::string& path, int32_t* outDataSize, int32_t* outDataFormat, int32_t* outSampleRate)
{
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    std::string extension;
    // A dot in a directory name is no extension: for "sounds.v2/boom" the dot comes before the
    // slash, so the name counts as having none and goes to the wave decoder.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        extension = path.substr(dot + 1);
    }
    for (char& c : extension) {
        // tolower is undefined for negative values, which a plain char can hold for bytes above
        // 127.
        c = char(tolower(static_cast<unsigned char>(c)));
    }
    if (extension.empty() || extension == "wav") {
        return CDloadWaveAudioData(path, outDataSize, outDataFormat, outSampleRate);
    }
    return CDloadCafAudioData(path, outDataSize, outDataFormat, outSampleRate);
}

} // namespace kite
