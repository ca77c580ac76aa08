#include "kite/base/Data.h"

#include <cstdlib>
#include <cstring>

namespace kite {

const Data Data::Null;

Data::Data(const Data& other)
    : Data()
{
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept
    : _bytes(other._bytes)
    , _size(other._size)
{
    other._bytes = nullptr;
    other._size = 0;
}

Data::~Data()
{
    release();
}

Data& Data::operator=(Data&& other) noexcept
{
    if (this != &other) {
        release();
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

void Data::copy(const unsigned char* bytes, ssize_t size)
{
    // Copy before letting go of the held block: the source may lie inside it.
    unsigned char* block = nullptr;
    if (size > 0 && bytes != nullptr) {
        block = static_cast<unsigned char*>(malloc(static_cast<size_t>(size)));
        if (block != nullptr)
            memcpy(block, bytes, static_cast<size_t>(size));
    }
    release();
    if (block != nullptr) {
        _bytes = block;
        _size = size;
    }
}

void Data::fastSet(unsigned char* bytes, ssize_t size)
{
    if (bytes != _bytes)
        free(_bytes);
    _bytes = bytes;
    // A size without a block, or a negative size, would let readers run off
    // the block: record none.
    _size = (bytes != nullptr && size > 0) ? size : 0;
}

void Data::release()
{
    free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

} // namespace kite
