#pragma once
// A fixed-size ring of strings that several Lua states share (class
// "StringBuffer" of module "dAre"): one state fills it, another empties it,
// oldest first. Every buffer's operations hold the one process-wide _Mutex.
// Slots are made as the ring first reaches them, so a size from a script
// costs memory only for the strings actually stored.

#include "app/dare/SharedCount.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class StringBuffer : public SharedCount<StringBuffer>
{
public:
    // n empty slots; a negative n gives none.
    explicit StringBuffer(int32_t n);

    // Gives the buffer n empty slots, dropping what it held.
    void create(uint32_t n);
    // False, with "is FULL" printed, when every slot holds a string.
    bool put(std::string s);
    // The oldest string; the empty string, with "is EMPTY" printed, when none is stored.
    std::string get();
    bool isFull();
    bool isEmpty();
    // The number of strings stored.
    int32_t length();
    int32_t size();
    // Frees the slots: from now on put reports full and get empty, until create.
    void distroy();

private:
    friend class SharedCount<StringBuffer>;
    ~StringBuffer() = default;

    static std::mutex _Mutex;

    uint32_t _size = 0;
    int32_t _readPosition = 0;
    int32_t _writePosition = 0;
    uint32_t _taken = 0;
    uint32_t _put = 0;
    std::vector<std::string> _slots;
};
