#pragma once
// A cursor over the bytes of a binary model bundle (little-endian), which it
// does not own. Reads never pass the end: a short read copies what is left
// and reports the whole elements it got; a seek outside the buffer is refused.

#include "kite/base/Ref.h"

#include <cstdint>
#include <string>

namespace kite {

class BundleReader : public Ref
{
public:
    BundleReader() = default;
    ~BundleReader() override = default;

    // Points the cursor at `buffer`; position 0.
    void init(const char* buffer, int64_t length);

    // Copies up to elementSize * count bytes; the number of whole elements read.
    int64_t read(void* destination, int64_t elementSize, int64_t count);

    // origin 0: from the start, 1: from the current position, 2: from the end.
    // A target before the start or past the end is refused (false, cursor kept).
    bool seek(int64_t offset, int origin);

    // A uint32 byte count and that many bytes; "" when the count cannot be
    // read or exceeds the bytes left (the cursor then stands after the count).
    std::string readString();

    // 16 floats; false on a short read.
    bool readMatrix(float* matrix);

    // One little-endian value; false on a short read.
    bool readUint32(uint32_t* value) { return read(value, 4, 1) == 1; }
    bool readFloat(float* value) { return read(value, 4, 1) == 1; }
    bool readUint8(uint8_t* value) { return read(value, 1, 1) == 1; }

    int64_t tell() const { return _position; }
    int64_t length() const { return _length; }
    int64_t remaining() const { return _position < _length ? _length - _position : 0; }
    bool eof() const { return _position >= _length; }

private:
    int64_t _position = 0;
    int64_t _length = 0;
    const char* _buffer = nullptr;
};

} // namespace kite
