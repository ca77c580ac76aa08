#pragma once
// kite::Data: an owned byte buffer (a malloc'ed block and its size).

#include <sys/types.h>

namespace kite {

class Data
{
public:
    static const Data Null;

    constexpr Data() noexcept
        : _bytes(nullptr)
        , _size(0)
    {}
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(Data&& other) noexcept;

    // Replaces the held block with a new copy of size bytes (the source may
    // lie inside the held block). A size of 0 or less, a null source or a
    // failed allocation leaves the buffer empty.
    void copy(const unsigned char* bytes, ssize_t size);

    // Adopts a block allocated with malloc/calloc without copying; the buffer
    // frees it from then on. A block held before is freed first.
    void fastSet(unsigned char* bytes, ssize_t size);

    // True when there is no block or the size is 0.
    bool isNull() const { return _bytes == nullptr || _size == 0; }

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

private:
    void release();

    unsigned char* _bytes;
    ssize_t _size;
};

} // namespace kite
