/*
 * Queues strings as records in a ring buffer, oldest first out. put adds a zero byte to each text
 * and get cuts at the first one, so "abc" takes 4 bytes besides its header.
 */
#include "app/rwstream/ByteBuffer.h"

#include <cstring>
#include <vector>

namespace kite {

ByteBuffer::ByteBuffer(uint32_t size)
{
    init(size);
}

void ByteBuffer::init(uint32_t size)
{
    _ring.reset(new RingBuffer(size));
}

bool ByteBuffer::put(const std::string& text)
{
    std::vector<char> record(text.begin(), text.end());
    record.push_back('\0');
    return _ring->write(record.size(), record.data()) == 0;
}

std::string ByteBuffer::get()
{
    // A stored empty string gives the same result as an empty queue; length tells them apart.
    if (_ring->getWritedSpace() == 0)
        return std::string();
    // The spare zero byte bounds the text even if the record holds none.
    std::vector<char> record(size_t(_ring->peekLength()) + 1, '\0');
    if (_ring->read(record.data()) != 0)
        return std::string();
    return std::string(record.data(), strnlen(record.data(), record.size()));
}

int32_t ByteBuffer::length() const
{
    return int32_t(_ring->getWritedSpace());
}

int32_t ByteBuffer::size() const
{
    return int32_t(_ring->capacity());
}

bool byteBufferSizeAllowed(uint32_t size)
{
    return size <= kMaxByteBufferSize;
}

bool byteBufferSizeAllowed(const ByteBuffer*, uint32_t size)
{
    return byteBufferSizeAllowed(size);
}

} // namespace kite
