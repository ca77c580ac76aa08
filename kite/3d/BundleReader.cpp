/*
 * Every copy out of the borrowed buffer goes through read, whose element count tells the string,
 * matrix and scalar readers whether they succeeded. Call init first: without a buffer, read
 * returns 0 and seek fails.
 */
#include "kite/3d/BundleReader.h"

#include <cstring>

namespace kite {

void BundleReader::init(const char* buffer, int64_t length)
{
    _buffer = buffer;
    _length = length > 0 ? length : 0;
    _position = 0;
}

int64_t BundleReader::read(void* destination, int64_t elementSize, int64_t count)
{
    if (!_buffer || _position >= _length || elementSize <= 0 || count <= 0)
        return 0;
    const int64_t remainingBytes = _length - _position;
    // Dividing keeps elementSize * count from overflowing. With 10 bytes left, 3 elements of 4
    // bytes fail this test, so 10 bytes are copied and 2 is returned.
    if (count <= remainingBytes / elementSize) {
        const int64_t needed = elementSize * count;
        std::memcpy(destination, _buffer + _position, static_cast<size_t>(needed));
        _position += needed;
        return count;
    }
    // What is left, the trailing partial element included; the cursor
    // reaches the end.
    std::memcpy(destination, _buffer + _position, static_cast<size_t>(remainingBytes));
    _position = _length;
    return remainingBytes / elementSize;
}

bool BundleReader::seek(int64_t offset, int origin)
{
    if (!_buffer)
        return false;
    int64_t base;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = _position;
        break;
    case 2:
        base = _length;
        break;
    default:
        return false;
    }
    // Both limits are tested before adding, so base + offset cannot overflow; landing exactly on
    // the end is allowed.
    if (offset < -base || offset > _length - base)
        return false;
    _position = base + offset;
    return true;
}

std::string BundleReader::readString()
{
    uint32_t count = 0;
    // Checked before allocating, so a corrupt count cannot request a huge string.
    if (!readUint32(&count) || count == 0 || count > remaining())
        return std::string();
    std::string text(count, '\0');
    if (read(&text[0], 1, count) != count)
        return std::string();
    return text;
}

bool BundleReader::readMatrix(float* matrix)
{
    return read(matrix, 4, 16) == 16;
}

} // namespace kite
