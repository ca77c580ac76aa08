#pragma once
// The hold count of a container that several Lua states share. Every holder
// (a name directory, a singleton slot, a Lua box of any state, a SharedRef)
// owns one hold; the object is deleted when the last hold is dropped, on
// whichever thread drops it. Any thread may take or drop a hold.

#include <atomic>
#include <cstdint>

template <typename T>
class SharedCount
{
public:
    // Takes one more hold.
    void retainShared() { _shares.fetch_add(1, std::memory_order_relaxed); }

    // Drops one hold; the last one deletes the object.
    void releaseShared()
    {
        if (_shares.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete static_cast<T*>(this);
    }

    // The holds taken now; for diagnostics and tests only.
    int32_t sharedCount() const { return _shares.load(std::memory_order_relaxed); }

protected:
    // A new object has one hold, its maker's.
    SharedCount() = default;
    ~SharedCount() = default;

    SharedCount(const SharedCount&) = delete;
    SharedCount& operator=(const SharedCount&) = delete;

private:
    std::atomic<int32_t> _shares {1};
};
