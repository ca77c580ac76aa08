/*
 * A byte ring over one fixed buffer, with _read and _write as indices that wrap at _capacity.
 * Equal indices mean empty, so one byte stays unused and at most _capacity - 1 bytes fit. write,
 * peek and read handle the whole amount or nothing, and the integer and string methods build on
 * them. Fixed-width integers follow _endian, varints don't.
 */
#include "app/rwstream/RWStream.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace kite {

RWStream::RWStream(uint32_t capacity, int32_t endian)
    : _capacity(capacity)
    , _data(capacity ? new (std::nothrow) uint8_t[capacity] : nullptr)
    , _read(0)
    , _write(0)
    , _endian(endian)
    , _scratch()
{
    // Without a buffer the capacity becomes 0; both space counts are then 0, so transfers are
    // turned down before they reach a modulo by zero.
    if (!_data)
        _capacity = 0;
}

RWStream::~RWStream()
{
    delete[] _data;
}

uint32_t RWStream::read_available_space() const
{
    // Once _write has wrapped it is the smaller one: with capacity 10, _read 8 and _write 3, 3 +
    // 10 - 8 = 5 bytes are readable.
    return _write >= _read ? _write - _read : _write + _capacity - _read;
}

uint32_t RWStream::write_available_space() const
{
    return _capacity ? _capacity - 1 - read_available_space() : 0;
}

uint32_t RWStream::write(const void* bytes, uint32_t n)
{
    if (n == 0 || n > write_available_space())
        return 0;
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    // Splits the copy at the buffer's end: with capacity 10 and _write 8, four bytes go to 8, 9, 0
    // and 1, and _write becomes 2.
    const uint32_t first = n < _capacity - _write ? n : _capacity - _write;
    std::memcpy(_data + _write, from, first);
    std::memcpy(_data, from + first, n - first);
    _write = uint32_t((uint64_t(_write) + n) % _capacity);
    return n;
}

bool RWStream::peek(void* bytes, uint32_t offset, uint32_t n) const
{
    const uint32_t readable = read_available_space();
    // Written as a subtraction because offset + n could wrap.
    if (offset > readable || n > readable - offset)
        return false;
    if (n == 0)
        return true;
    uint8_t* to = static_cast<uint8_t*>(bytes);
    const uint32_t start = uint32_t((uint64_t(_read) + offset) % _capacity);
    const uint32_t first = n < _capacity - start ? n : _capacity - start;
    std::memcpy(to, _data + start, first);
    std::memcpy(to + first, _data, n - first);
    return true;
}

uint32_t RWStream::read(void* bytes, uint32_t n)
{
    if (n == 0 || !peek(bytes, 0, n))
        return 0;
    _read = uint32_t((uint64_t(_read) + n) % _capacity);
    return n;
}

// Leaves the read position alone; the target needs room for read_available_space() bytes.
uint32_t RWStream::readAll(void* bytes) const
{
    const uint32_t n = read_available_space();
    peek(bytes, 0, n);
    return n;
}

void RWStream::setPos(int64_t offset)
{
    if (_capacity == 0)
        return;
    // Going back is not checked against _write, so it is valid only for bytes just read and not
    // yet overwritten. With capacity 100 and _read 4, -9 leads to 95. Going forward stops at the
    // end of the readable data.
    if (offset < 0) {
        const uint64_t back = uint64_t(-offset) % _capacity;
        _read = uint32_t((uint64_t(_read) + _capacity - back) % _capacity);
    } else {
        const uint32_t readable = read_available_space();
        const uint32_t forward = uint64_t(offset) < readable ? uint32_t(offset) : readable;
        _read = uint32_t((uint64_t(_read) + forward) % _capacity);
    }
}

void RWStream::clear()
{
    _read = _write;
}

uint32_t RWStream::assemble(const uint8_t* bytes, int n) const
{
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        // The bytes 34 12 give 0x1234 with endian 1 and 0x3412 otherwise.
        const int shift = _endian == 1 ? 8 * i : 8 * (n - 1 - i);
        value |= uint32_t(bytes[i]) << shift;
    }
    return value;
}

uint8_t RWStream::readUint8()
{
    // 0xFF is also a valid byte, so callers check the available space first; the wider reads work
    // the same way.
    return read(_scratch, 1) ? _scratch[0] : 0xFF;
}

uint16_t RWStream::readUint16()
{
    return read(_scratch, 2) ? uint16_t(assemble(_scratch, 2)) : 0xFFFF;
}

uint32_t RWStream::readUint32()
{
    return read(_scratch, 4) ? assemble(_scratch, 4) : 0xFFFFFFFFu;
}

uint32_t RWStream::writeUint8(uint8_t value)
{
    _scratch[0] = value;
    return write(_scratch, 1);
}

// Needs room for five bytes in out. 300 becomes AC 02: the low seven bits with the high bit set,
// then the rest.
uint32_t RWStream::encodeVarint(uint32_t value, uint8_t* out)
{
    uint32_t n = 0;
    while (value >= 0x80) {
        out[n++] = uint8_t(value | 0x80);
        value >>= 7;
    }
    out[n++] = uint8_t(value);
    return n;
}

uint32_t RWStream::writeString(const std::string& text)
{
    if (text.size() > 0xFFFFFFFEu)
        return 0;
    uint8_t prefix[5];
    const uint32_t n = encodeVarint(uint32_t(text.size()), prefix);
    // Prefix and text are checked together, so a length is never stored without its text.
    if (uint64_t(n) + text.size() > write_available_space())
        return 0;
    write(prefix, n);
    if (!text.empty())
        write(text.data(), uint32_t(text.size()));
    return n + uint32_t(text.size());
}

// Only peeks until the whole string is there, so an incomplete one stays unread. It returns the
// same empty text as a real empty string, which does consume its length byte.
std::string RWStream::readString()
{
    uint32_t length = 0;
    uint32_t used = 0;
    uint8_t byte = 0x80;
    while (byte & 0x80) {
        if (used == 5 || !peek(&byte, used, 1))
            return std::string();
        length |= uint32_t(byte & 0x7F) << (7 * used);
        ++used;
    }
    if (uint64_t(used) + length > read_available_space())
        return std::string();
    std::string text(length, '\0');
    setPos(used);
    if (length)
        read(&text[0], length);
    return text;
}

std::string RWStream::readString32()
{
    if (!peek(_scratch, 0, 4))
        return std::string();
    const uint32_t length = assemble(_scratch, 4);
    std::printf("String32 length :: %d\n", int32_t(length));
    if (uint64_t(length) + 4 > read_available_space())
        return std::string();
    std::string text(length, '\0');
    setPos(4);
    if (length)
        read(&text[0], length);
    return text;
}

} // namespace kite
