#pragma once
// A recycling pool of element pointers: elements are made once and then only
// moved between an active list (in activation order) and a free list, so
// emission and expiry allocate nothing (list nodes are spliced, not copied).
// Iteration is firstActiveData, then nextActiveData until null; a caller that
// recycles the current element calls lockLatestData before asking for the
// next one and no live element is passed over. Main thread only.

#include <iterator>
#include <list>

namespace kite {

template <typename T>
class DataPool
{
public:
    typedef std::list<T*> PoolList;
    typedef typename PoolList::iterator PoolIterator;

    DataPool()
        : _cursor(_activeList.end())
        , _cursorHeld(false)
    {}
    // Drops the lists; the elements are destroyed only by removeAllDatas.
    ~DataPool() {}

    DataPool(const DataPool&) = delete;
    DataPool& operator=(const DataPool&) = delete;

    // The first free element, moved to the end of the active list; null when
    // none is free.
    T* activateData()
    {
        if (_freeList.empty())
            return nullptr;
        T* data = _freeList.front();
        _activeList.splice(_activeList.end(), _freeList, _freeList.begin());
        return data;
    }

    // Appends an element to the free list (while filling the pool).
    void addFreeData(T* data) { _freeList.push_back(data); }

    // Moves the element at the cursor to the end of the free list; the next
    // nextActiveData yields the element that followed it. Nothing when the
    // cursor is on no element.
    void lockLatestData()
    {
        if (_cursor == _activeList.end() || _cursorHeld)
            return;
        PoolIterator following = std::next(_cursor);
        _freeList.splice(_freeList.end(), _activeList, _cursor);
        _cursor = following;
        _cursorHeld = true;
    }

    void lockAllActiveDatas()
    {
        _freeList.splice(_freeList.end(), _activeList);
        _cursor = _activeList.begin();
        _cursorHeld = false;
    }

    T* firstActiveData()
    {
        _cursor = _activeList.begin();
        _cursorHeld = false;
        return _cursor == _activeList.end() ? nullptr : *_cursor;
    }

    T* nextActiveData()
    {
        if (_cursor == _activeList.end())
            return nullptr;
        if (_cursorHeld)
            _cursorHeld = false; // lockLatestData already stepped onto it
        else
            ++_cursor;
        return _cursor == _activeList.end() ? nullptr : *_cursor;
    }

    const PoolList& getActiveDataList() const { return _activeList; }
    const PoolList& getFreeDataList() const { return _freeList; }

    // Recycles every live element, then destroys every element (null entries
    // are skipped) and empties the pool.
    void removeAllDatas()
    {
        lockAllActiveDatas();
        for (T* data : _freeList)
            delete data;
        _freeList.clear();
        _cursor = _activeList.end();
    }

private:
    PoolList _activeList;
    PoolList _freeList;
    PoolIterator _cursor;
    // The cursor already designates the element the next nextActiveData
    // returns (set by lockLatestData).
    bool _cursorHeld;
};

} // namespace kite
