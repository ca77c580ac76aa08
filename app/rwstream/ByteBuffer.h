#pragma once
// A FIFO of strings for the scripts (class "ByteBuffer" of module "dAre"):
// each string is one record of its bytes and a zero byte in an owned ring.

#include "app/rwstream/RingBuffer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kite {

class ByteBuffer
{
public:
    explicit ByteBuffer(uint32_t size);

    // Replaces the ring with a new, empty one of size bytes.
    void init(uint32_t size);
    // Stores the text and a zero byte; false when they don't fit.
    bool put(const std::string& text);
    // The oldest text up to its first zero byte; empty when nothing is stored.
    std::string get();
    // Used bytes, record headers included.
    int32_t length() const;
    int32_t size() const;

private:
    std::unique_ptr<RingBuffer> _ring;
};

} // namespace kite
