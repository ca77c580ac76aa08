#pragma once
// A fixed-capacity byte ring with typed reads: the receive stream of the
// game-server socket, the stream inflated bodies are decoded from and the
// payload buffer of the message writers. It holds at most capacity - 1 bytes
// (equal positions mean empty). Writes and reads are whole or nothing. No
// locks: each stream is used by one thread.

#include <cstdint>
#include <string>

namespace kite {

class RWStream
{
public:
    // endian 1 is little-endian (what every caller passes), any other value big-endian.
    RWStream(uint32_t capacity, int32_t endian);
    ~RWStream();

    RWStream(const RWStream&) = delete;
    RWStream& operator=(const RWStream&) = delete;

    // Appends n bytes; n, or 0 (nothing written) when n is 0 or they don't fit.
    uint32_t write(const void* bytes, uint32_t n);
    // Takes n bytes; n, or 0 (nothing taken) when n is 0 or fewer are readable.
    uint32_t read(void* bytes, uint32_t n);
    // Copies every readable byte out without taking them; returns their count.
    uint32_t readAll(void* bytes) const;
    // Copies n readable bytes from offset past the read position without taking them.
    bool peek(void* bytes, uint32_t offset, uint32_t n) const;
    uint32_t read_available_space() const;
    // Bytes a write can still add.
    uint32_t write_available_space() const;
    // Negative: moves the read position back (modulo the capacity); positive:
    // moves it forward, never past the write position.
    void setPos(int64_t offset);
    // Drops every readable byte.
    void clear();

    // Too few bytes readable: nothing is taken and the result is all ones.
    uint8_t readUint8();
    uint16_t readUint16();
    uint32_t readUint32();
    uint32_t writeUint8(uint8_t value);

    // The varint of the text's length (7-bit groups, low group first, bit 7 =
    // more), then its bytes; returns the bytes written, 0 when they don't fit.
    uint32_t writeString(const std::string& text);
    // A varint length and that many bytes; empty (nothing taken) when incomplete.
    std::string readString();
    // A 32-bit length and that many bytes; empty (nothing taken) when incomplete.
    std::string readString32();

    uint32_t capacity() const { return _capacity; }
    int32_t endian() const { return _endian; }

    // The varint of value into out (at least 5 bytes); returns its length.
    static uint32_t encodeVarint(uint32_t value, uint8_t* out);

private:
    uint32_t assemble(const uint8_t* bytes, int n) const;

    uint32_t _capacity;
    uint8_t* _data;
    uint32_t _read;
    uint32_t _write;
    int32_t _endian;
    uint8_t _scratch[8];
};

} // namespace kite
