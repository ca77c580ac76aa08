#pragma once
// Sound files to PCM for OpenAL buffers. Two decoders:
// - the wave decoder keeps a little-endian linear-PCM wave file's samples as
//   they are (8 or 16 bits, 1 or 2 channels);
// - the converting decoder reads any file AudioDecoder reads (wave, AIFF, CAF,
//   FLAC, Ogg Vorbis, Opus, MP3, AAC in .m4a, .mp4, .aac and .caf) and
//   converts it to native 16-bit samples.
// Bad input (truncated file, chunk sizes past the data, more than 2 channels,
// a sample format a decoder does not take) gives null, never a crash.
#include <cstdint>
#include <string>

namespace kite {

enum : int32_t
{
    kCDFormatMono8 = 0x1100,
    kCDFormatMono16 = 0x1101,
    kCDFormatStereo8 = 0x1102,
    kCDFormatStereo16 = 0x1103,
};

// Decodes a file to PCM the caller frees with free(). The wave decoder is used
// for the extension "wav" (any case) and for a name without extension, the
// converting decoder otherwise. The outputs are written only on success.
void* CDGetOpenALAudioData(const std::string& path, int32_t* outDataSize, int32_t* outDataFormat, int32_t* outSampleRate);

void* CDloadWaveAudioData(const std::string& path, int32_t* outDataSize, int32_t* outDataFormat, int32_t* outSampleRate);

void* CDloadCafAudioData(const std::string& path, int32_t* outDataSize, int32_t* outDataFormat, int32_t* outSampleRate);

} // namespace kite
