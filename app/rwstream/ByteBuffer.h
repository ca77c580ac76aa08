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

// The largest ring a script may ask for: the ring is native memory the Lua
// collector does not count, and no game keeps more than a few strings.
constexpr uint32_t kMaxByteBufferSize = 16u << 20;

// The checks of the script's "new" and "init": the size is at most
// kMaxByteBufferSize.
bool byteBufferSizeAllowed(uint32_t size);
bool byteBufferSizeAllowed(const ByteBuffer* buffer, uint32_t size);

} // namespace kite
