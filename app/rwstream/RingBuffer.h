#pragma once
// A fixed ring of length-prefixed records: an 8-byte little-endian length,
// then that many bytes, stored back to back and wrapping at the end. At most
// capacity - 1 bytes are ever stored. No locks.

#include <cstdint>

namespace kite {

class RingBuffer
{
public:
    // A zero-filled ring; when it can't be allocated the capacity is 0 and
    // every write is refused.
    explicit RingBuffer(uint64_t size);
    ~RingBuffer();

    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    // Stores one record; 0 when stored, non-zero (nothing stored) when n + 8 bytes don't fit.
    int write(uint64_t n, const void* bytes);
    // Takes the oldest record into bytes (room for peekLength() bytes); 0, or -1 when empty.
    int read(void* bytes);
    // The byte count of the oldest record; 0 when empty.
    uint64_t peekLength() const;
    // Copies n bytes into the ring at position, wrapping; returns the position after them.
    uint64_t writeBuffer(uint64_t n, uint64_t position, const void* bytes);
    // Used bytes, record headers included.
    uint64_t getWritedSpace() const;
    uint64_t capacity() const { return _capacity; }

private:
    uint64_t readBuffer(uint64_t n, uint64_t position, void* bytes) const;

    uint64_t _write;
    uint64_t _read;
    uint64_t _capacity;
    uint8_t* _data;
};

} // namespace kite
