/*
 * Stores records as a length header plus payload in a circular byte array, with one position for
 * writing and one for reading. Both copy helpers split at the array's end and return the advanced
 * position, which the callers then store. One byte stays unused, so equal positions can mean
 * empty.
 */
#include "app/rwstream/RingBuffer.h"

#include <cstring>
#include <new>

namespace kite {

namespace {
const uint64_t kRecordHeaderBytes = 8;
}

RingBuffer::RingBuffer(uint64_t size)
    : _write(0)
    , _read(0)
    , _capacity(size)
    , _data(size ? new (std::nothrow) uint8_t[size]() : nullptr)
{
    if (!_data)
        _capacity = 0;
}

RingBuffer::~RingBuffer()
{
    delete[] _data;
}

uint64_t RingBuffer::getWritedSpace() const
{
    // Once the writer has wrapped, the capacity is added back: write 3, read 12, capacity 16 gives
    // 7 used bytes.
    return _write >= _read ? _write - _read : _write + _capacity - _read;
}

uint64_t RingBuffer::writeBuffer(uint64_t n, uint64_t position, const void* bytes)
{
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    // Needs a position below the capacity and n no larger than it. With capacity 16, position 12
    // and n 8, four bytes go to the end, four to the start, and 4 is returned.
    const uint64_t first = n < _capacity - position ? n : _capacity - position;
    std::memcpy(_data + position, from, first);
    std::memcpy(_data, from + first, n - first);
    return (position + n) % _capacity;
}

uint64_t RingBuffer::readBuffer(uint64_t n, uint64_t position, void* bytes) const
{
    uint8_t* to = static_cast<uint8_t*>(bytes);
    const uint64_t first = n < _capacity - position ? n : _capacity - position;
    std::memcpy(to, _data + position, first);
    std::memcpy(to + first, _data, n - first);
    return (position + n) % _capacity;
}

int RingBuffer::write(uint64_t n, const void* bytes)
{
    if (_capacity == 0)
        return 1;
    const uint64_t free = _capacity - 1 - getWritedSpace();
    // Subtracting instead of adding 8 to n keeps a huge n from overflowing. An empty ring of 16
    // has 15 free: n 7 fits, n 8 doesn't.
    if (n > free || kRecordHeaderBytes > free - n)
        return 1;
    uint8_t header[kRecordHeaderBytes];
    for (uint64_t i = 0; i < kRecordHeaderBytes; ++i)
        header[i] = uint8_t(n >> (8 * i));
    uint64_t at = writeBuffer(kRecordHeaderBytes, _write, header);
    at = writeBuffer(n, at, bytes);
    _write = at;
    return 0;
}

uint64_t RingBuffer::peekLength() const
{
    if (getWritedSpace() < kRecordHeaderBytes)
        return 0;
    uint8_t header[kRecordHeaderBytes];
    readBuffer(kRecordHeaderBytes, _read, header);
    uint64_t n = 0;
    for (uint64_t i = 0; i < kRecordHeaderBytes; ++i)
        n |= uint64_t(header[i]) << (8 * i);
    return n;
}

int RingBuffer::read(void* bytes)
{
    // Also keeps a ring of capacity 0 from reaching the modulo below.
    if (getWritedSpace() < kRecordHeaderBytes)
        return -1;
    const uint64_t n = peekLength();
    const uint64_t at = (_read + kRecordHeaderBytes) % _capacity;
    _read = readBuffer(n, at, bytes);
    return 0;
}

} // namespace kite
