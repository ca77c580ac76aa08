/*
 * Turns wave and CAF files into sample blocks ready for an OpenAL buffer. A file is read whole, a
 * parser records its format and where its samples lie in a PcmLayout, and a decoder checks that
 * layout before touching the samples. CDloadWaveAudioData copies 8- or 16-bit samples unchanged,
 * while CDloadCafAudioData takes either container and converts to 16 bits. CDGetOpenALAudioData
 * picks between them by file extension. The returned block comes from calloc, and the caller
 * releases it with free.
 */
#include "audio/CDOpenALSupport.h"

#include "base/Log.h"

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
    // Covers one sample of every channel, padding included: 6 for 24-bit stereo.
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
    // fread returns 0 both at the end and on failure; only ferror tells them apart.
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

// These readers assemble values byte by byte, so neither the host's byte order nor the alignment
// of p matters. The caller makes sure the bytes exist.
uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
uint64_t be64(const uint8_t* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }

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
    // Stops at the first data chunk, so the format chunk has to come before it. Unknown chunks are
    // skipped.
    while (pos + 8 <= file.size() && !haveData) {
        const uint8_t* header = file.data() + pos;
        uint64_t size = u32(header + 4);
        size_t body = pos + 8;
        // Compared with what is left rather than by adding to body, so a huge size cannot wrap
        // around. The loop condition keeps body within the file.
        if (size > file.size() - body) {
            return false; // a chunk that claims more than the file holds
        }
        if (memcmp(header, "fmt ", 4) == 0) {
            if (size < 16) {
                return false;
            }
            const uint8_t* f = file.data() + body;
            uint32_t tag = u16(f);
            // 0xFFFE marks the extensible format, whose real encoding is in the sub-format; 26
            // bytes is the least that includes it.
            if (tag == 0xFFFE && size >= 26) {
                tag = u16(f + 24); // the first two bytes of the sub-format GUID
            }
            // Tag 1 is integer PCM and 3 is floating point; other encodings are left for the
            // decoders to reject.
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
        // RIFF pads odd chunks to an even length: a 5-byte body at 20 puts the next header at 26.
        pos = body + size_t(size) + (size & 1);
    }
    layout.bigEndian = big;
    layout.unsigned8 = true;
    return haveFormat && haveData;
}

// Core Audio Format files with linear-PCM audio.
bool parseCaf(const std::vector<uint8_t>& file, PcmLayout& layout)
{
    // The two bytes after the magic are the file version, and only version 1 is taken.
    if (file.size() < 8 || memcmp(file.data(), "caff", 4) != 0 || be16(file.data() + 4) != 1) {
        return false;
    }
    bool haveFormat = false;
    bool haveData = false;
    size_t pos = 8;
    while (pos + 12 <= file.size() && !haveData) {
        const uint8_t* header = file.data() + pos;
        uint64_t size = be64(header + 4);
        size_t body = pos + 12;
        size_t left = file.size() - body;
        bool isData = memcmp(header, "data", 4) == 0;
        if (isData && size == std::numeric_limits<uint64_t>::max()) {
            size = left; // a data chunk of unknown size runs to the end of the file
        }
        if (size > left) {
            return false;
        }
        if (memcmp(header, "desc", 4) == 0) {
            if (size < 32) {
                return false;
            }
            const uint8_t* d = file.data() + body;
            // The rate is stored as a big-endian double, so its bits are put in native order first
            // and then copied into place.
            uint64_t rateBits = be64(d);
            double rate;
            memcpy(&rate, &rateBits, sizeof(rate));
            uint32_t flags = be32(d + 12);
            layout.sampleRate = rate;
            layout.linearPcm = memcmp(d + 8, "lpcm", 4) == 0;
            // Bit 0 marks float samples and bit 1 little-endian ones, so a clear bit 1 means
            // big-endian.
            layout.isFloat = (flags & 1) != 0;
            layout.bigEndian = (flags & 2) == 0;
            layout.bytesPerFrame = be32(d + 16); // bytes per packet, one frame a packet
            uint32_t framesPerPacket = be32(d + 20);
            layout.channels = be32(d + 24);
            layout.bitsPerChannel = be32(d + 28);
            // With more frames in a packet, bytes per packet would no longer be bytes per frame,
            // so such a file is marked as not linear PCM.
            if (framesPerPacket != 1) {
                layout.linearPcm = false;
            }
            haveFormat = true;
        } else if (isData) {
            if (size < 4) {
                return false;
            }
            layout.dataOffset = body + 4; // after the edit count
            layout.dataSize = size_t(size - 4);
            haveData = true;
        }
        // Unlike RIFF, CAF chunks have no padding byte.
        pos = body + size_t(size);
    }
    return haveFormat && haveData;
}

// Both decoders need this before dividing by bytesPerFrame. It demands whole bytes per channel and
// room for the stated bits: 24-bit stereo with 6-byte frames has 3 bytes a channel and passes, but
// with 4-byte frames it has only 16 bits of room and fails.
bool plausible(const PcmLayout& layout)
{
    return layout.channels >= 1 && layout.sampleRate >= 1 && layout.sampleRate < 1e7 && layout.bitsPerChannel >= 1
        && layout.bytesPerFrame >= layout.channels && layout.bytesPerFrame % layout.channels == 0
        && layout.bitsPerChannel <= 8 * (layout.bytesPerFrame / layout.channels);
}

// One sample of any integer or float layout as native signed 16 bits.
int16_t sampleTo16(const uint8_t* p, uint32_t bytes, const PcmLayout& layout)
{
    uint64_t raw = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
        // Takes the most significant byte first in either order: little-endian 34 12 becomes
        // 0x1234.
        uint32_t b = layout.bigEndian ? p[i] : p[bytes - 1 - i];
        raw = raw << 8 | b;
    }
    if (layout.isFloat) {
        double value;
        // Float samples are 4 or 8 bytes here, as CDloadCafAudioData has checked.
        if (bytes == 4) {
            uint32_t bits = uint32_t(raw);
            float f;
            memcpy(&f, &bits, sizeof(f));
            value = f;
        } else {
            memcpy(&value, &raw, sizeof(value));
        }
        // NaN compares unequal to itself and becomes silence. Together with the clamp below, this
        // keeps the conversion to int16_t in range.
        if (!(value == value)) {
            value = 0;
        }
        value = value > 1 ? 1 : (value < -1 ? -1 : value);
        return int16_t(value * 32767.0);
    }
    if (bytes == 1 && layout.unsigned8) {
        // Byte 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        return int16_t((int32_t(raw) - 128) * 256);
    }
    // Sign-extend the container, then keep its top 16 bits.
    int shift = 64 - int(bytes) * 8;
    // For 3 bytes the shift is 40: 0x800000 becomes -8388608, and dropping its low 8 bits gives
    // -32768. A single signed byte is multiplied by 256 instead.
    int64_t value = int64_t(raw << shift) >> shift;
    int bitsInContainer = int(bytes) * 8;
    return bitsInContainer >= 16 ? int16_t(value >> (bitsInContainer - 16)) : int16_t(value * (1 << (16 - bitsInContainer)));
}

bool readLayout(const std::string& path, std::vector<uint8_t>& file, PcmLayout& layout)
{
    if (!readFile(path, file)) {
        kite::log("CDSoundEngine: cannot read sound file %s", path.c_str());
        return false;
    }
    // The layout is cleared between attempts because a failed wave parse may have filled some of
    // its fields.
    if (!parseWave(file, layout) && !(layout = PcmLayout(), parseCaf(file, layout))) {
        kite::log("CDSoundEngine: %s is not a wave or CAF file it can read", path.c_str());
        return false;
    }
    return true;
}

} // namespace

// On failure this returns null and leaves the three outputs untouched.
void* CDloadWaveAudioData(const std::string& path, int32_t* outDataSize, int32_t* outDataFormat, int32_t* outSampleRate)
{
    std::vector<uint8_t> file;
    PcmLayout layout;
    if (!readFile(path, file) || !parseWave(file, layout)) {
        kite::log("CDSoundEngine: %s is not a wave file it can read", path.c_str());
        return nullptr;
    }
    // Nothing is converted here, so the stored samples must already have one of the four output
    // formats, with no padding inside a frame.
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
    // At least one byte is requested, so an empty sound still returns a block and null keeps
    // meaning failure.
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
    std::vector<uint8_t> file;
    PcmLayout layout;
    if (!readLayout(path, file, layout)) {
        return nullptr;
    }
    // Channels may still be zero at this point, since plausible runs only in the test below.
    uint32_t bytesPerSample = layout.channels ? layout.bytesPerFrame / layout.channels : 0;
    bool sampleOk = layout.isFloat ? (bytesPerSample == 4 || bytesPerSample == 8) : (bytesPerSample >= 1 && bytesPerSample <= 4);
    if (layout.channels > 2 || !layout.linearPcm || !plausible(layout) || !sampleOk) {
        kite::log("CDSoundEngine: %s has a sample format the converting decoder does not take", path.c_str());
        return nullptr;
    }
    // The division drops an incomplete last frame: 604 bytes of 24-bit stereo hold 100 frames,
    // which become 400 bytes of output.
    size_t frames = layout.dataSize / layout.bytesPerFrame;
    size_t size = frames * 2 * layout.channels;
    if (size > size_t(std::numeric_limits<int32_t>::max())) {
        return nullptr;
    }
    int16_t* out = static_cast<int16_t*>(calloc(size ? size : 1, 1));
    if (!out) {
        return nullptr;
    }
    const uint8_t* in = file.data() + layout.dataOffset;
    // Counts single samples, not frames, so the channels stay interleaved as they were.
    for (size_t i = 0; i < frames * layout.channels; ++i) {
        out[i] = sampleTo16(in + i * bytesPerSample, bytesPerSample, layout);
    }
    *outDataSize = int32_t(size);
    *outDataFormat = layout.channels == 2 ? kCDFormatStereo16 : kCDFormatMono16;
    *outSampleRate = int32_t(layout.sampleRate);
    return out;
}

void* CDGetOpenALAudioData(const std::string& path, int32_t* outDataSize, int32_t* outDataFormat, int32_t* outSampleRate)
{
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    std::string extension;
    // Only a dot after the last slash counts, so "a.b/c" has no extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        extension = path.substr(dot + 1);
    }
    for (char& c : extension) {
        // The cast matters for bytes above 127: tolower is undefined for negative values other
        // than EOF.
        c = char(tolower(static_cast<unsigned char>(c)));
    }
    // A name without an extension is treated as a wave file. Other extensions go to the converting
    // decoder, which looks at the content and not at the name.
    if (extension.empty() || extension == "wav") {
        return CDloadWaveAudioData(path, outDataSize, outDataFormat, outSampleRate);
    }
    return CDloadCafAudioData(path, outDataSize, outDataFormat, outSampleRate);
}

} // namespace kite
