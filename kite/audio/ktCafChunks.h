#pragma once
// The chunk walk of a CAF file, shared by the sound decoders: the check that
// every chunk fits the file, and the FFmpeg decoder's reading of the packet
// table. Internal to kite/audio's decoders.

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kite {
namespace cafchunks {

inline uint32_t readBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline uint64_t readBE64(const uint8_t* p)
{
    return uint64_t(readBE32(p)) << 32 | readBE32(p + 4);
}

inline bool readFileAt(FILE* file, uint64_t at, uint8_t* out, size_t size)
{
    return fseeko(file, off_t(at), SEEK_SET) == 0 && fread(out, 1, size, file) == size;
}

// Walks the chunks after the file header of a CAF file of `total` bytes:
// visit(type, bodyOffset, bodySize) for each, in order, until it returns
// false. readAt(offset, out, size) reads bytes. A data chunk of unknown size
// runs to the end of the file and ends the walk. False when a chunk claims
// more bytes than the file holds.
template <typename ReadAt, typename Visit>
bool walkCafChunks(uint64_t total, ReadAt readAt, Visit visit)
{
    uint8_t chunk[12];
    for (uint64_t pos = 8; pos + 12 <= total && readAt(pos, chunk, sizeof(chunk));) {
        uint64_t size = readBE64(chunk + 4);
        const uint64_t body = pos + 12;
        if (memcmp(chunk, "data", 4) == 0 && size == ~uint64_t(0)) {
            visit(chunk, body, total - body);
            return true;
        }
        if (size > total - body) {
            return false;
        }
        if (!visit(chunk, body, size)) {
            return true;
        }
        pos = body + size;
    }
    return true;
}

} // namespace cafchunks
} // namespace kite
