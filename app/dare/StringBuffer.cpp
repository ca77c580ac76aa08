/*
 * Strings travel through a ring: put stores at the write position, get moves out at the read
 * position, and both positions wrap at _size. The positions coincide when the ring is empty and
 * when it is full, so the running counters _put and _taken tell the two apart. Their difference is
 * the number of strings stored.
 */
#include "app/dare/StringBuffer.h"

#include <cstdio>
#include <utility>

std::mutex StringBuffer::_Mutex;

StringBuffer::StringBuffer(int32_t n)
{
    create(n < 0 ? 0u : uint32_t(n));
}

void StringBuffer::create(uint32_t n)
{
    std::lock_guard<std::mutex> lock(_Mutex);
    _size = n;
    _readPosition = 0;
    _writePosition = 0;
    _taken = 0;
    _put = 0;
    std::vector<std::string>().swap(_slots);
}

bool StringBuffer::put(std::string s)
{
    std::lock_guard<std::mutex> lock(_Mutex);
    // Unsigned subtraction stays right when the counters wrap: _put 1 and _taken 4294967295 give
    // 2. With _size 0 the test holds at once, so the modulo below never divides by zero.
    if (_put - _taken == _size) {
        std::printf("is FULL\n");
        return false;
    }
    // The write position reaches each slot first in order, so the slots grow
    // one at a time.
    const size_t slot = uint32_t(_writePosition);
    if (slot >= _slots.size())
        _slots.resize(slot + 1);
    _slots[slot] = std::move(s);
    _writePosition = int32_t((uint32_t(_writePosition) + 1) % _size);
    ++_put;
    return true;
}

std::string StringBuffer::get()
{
    std::lock_guard<std::mutex> lock(_Mutex);
    if (_put == _taken) {
        std::printf("is EMPTY\n");
        return std::string();
    }
    std::string s = std::move(_slots[size_t(uint32_t(_readPosition))]);
    // A moved-from string has unspecified content, so the slot is emptied explicitly.
    _slots[size_t(uint32_t(_readPosition))].clear();
    _readPosition = int32_t((uint32_t(_readPosition) + 1) % _size);
    ++_taken;
    return s;
}

bool StringBuffer::isFull()
{
    std::lock_guard<std::mutex> lock(_Mutex);
    return _put - _taken == _size;
}

bool StringBuffer::isEmpty()
{
    std::lock_guard<std::mutex> lock(_Mutex);
    return _put == _taken;
}

int32_t StringBuffer::length()
{
    std::lock_guard<std::mutex> lock(_Mutex);
    return int32_t(_put - _taken);
}

int32_t StringBuffer::size()
{
    std::lock_guard<std::mutex> lock(_Mutex);
    return int32_t(_size);
}

void StringBuffer::distroy()
{
    std::lock_guard<std::mutex> lock(_Mutex);
    std::vector<std::string>().swap(_slots);
    _size = 0;
    _readPosition = 0;
    _writePosition = 0;
    _taken = 0;
    _put = 0;
}
