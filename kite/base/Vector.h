#pragma once
// An ordered array of reference-counted object pointers.

#include "kite/base/Macros.h"
#include "kite/base/Ref.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace kite {

// Holds one reference per stored occurrence: an object is retained when it
// enters and released when it leaves, when the vector is cleared and when it
// is destroyed. Stored pointers are never null. Indices are not checked.
template <class T>
class Vector
{
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() {}

    explicit Vector(long capacity)
    {
        reserve(capacity);
    }

    Vector(const Vector<T>& other)
        : _data(other._data)
    {
        addRefForAllObjects();
    }

    // The moved elements keep their counts; the other vector is left empty.
    Vector(Vector<T>&& other) noexcept
        : _data(std::move(other._data))
    {
        other._data = std::vector<T>();
    }

    ~Vector()
    {
        static_assert(std::is_pointer<T>::value
                          && std::is_base_of<Ref, typename std::remove_cv<typename std::remove_pointer<T>::type>::type>::value,
                      "kite::Vector holds pointers to classes derived from kite::Ref");
        clear();
    }

    Vector<T>& operator=(const Vector<T>& other)
    {
        if (this == &other)
            return *this;
        // The new elements are copied and retained before the old ones are
        // released: a release may destroy the owner of the other vector.
        std::vector<T> copied(other._data);
        for (T object : copied)
            object->retain();
        clear();
        _data.swap(copied);
        return *this;
    }

    Vector<T>& operator=(Vector<T>&& other) noexcept
    {
        if (this == &other)
            return *this;
        // Take the other's storage before releasing the old elements, for the
        // same reason as in the copy.
        std::vector<T> taken(std::move(other._data));
        other._data = std::vector<T>();
        clear();
        _data = std::move(taken);
        return *this;
    }

    // Queries; none of them changes a count or checks an index.

    long size() const { return static_cast<long>(_data.size()); }
    bool empty() const { return _data.empty(); }
    long capacity() const { return static_cast<long>(_data.capacity()); }
    void reserve(long n) { _data.reserve(static_cast<size_t>(n)); }

    T at(long index) const { return _data[static_cast<size_t>(index)]; }
    T front() const { return _data.front(); }
    T back() const { return _data.back(); }

    // Index of the first occurrence (pointer identity), or -1.
    long getIndex(T object) const
    {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : static_cast<long>(it - _data.begin());
    }

    bool contains(T object) const
    {
        return std::find(_data.begin(), _data.end(), object) != _data.end();
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    // Adding and storing.

    void pushBack(T object)
    {
        KT_ASSERT(object != nullptr, "kite::Vector cannot hold null");
        _data.push_back(object);
        object->retain();
    }

    // Appends the elements the other vector holds when the call begins, so a
    // vector appended to itself doubles.
    void pushBack(const Vector<T>& other)
    {
        const size_t count = other._data.size();
        _data.reserve(_data.size() + count);
        for (size_t i = 0; i < count; ++i) {
            T object = other._data[i];
            _data.push_back(object);
            object->retain();
        }
    }

    // Puts the object before the element at the index; index == size appends.
    void insert(long index, T object)
    {
        KT_ASSERT(object != nullptr, "kite::Vector cannot hold null");
        KT_ASSERT(index >= 0 && index <= size(), "index out of range");
        _data.insert(_data.begin() + index, object);
        object->retain();
    }

    // Stores the object in place of the element at the index. The new object
    // is retained before the old one is released, so replacing an object by
    // itself never destroys it.
    void replace(long index, T object)
    {
        KT_ASSERT(object != nullptr, "kite::Vector cannot hold null");
        KT_ASSERT(index >= 0 && index < size(), "index out of range");
        object->retain();
        _data[static_cast<size_t>(index)]->release();
        _data[static_cast<size_t>(index)] = object;
    }

    // Removing.

    // Releases the element (still stored while its release runs), then closes
    // the gap; returns the position of the element that followed.
    iterator erase(long index)
    {
        KT_ASSERT(index >= 0 && index < size(), "index out of range");
        _data[static_cast<size_t>(index)]->release();
        return _data.erase(_data.begin() + index);
    }

    iterator erase(iterator position)
    {
        KT_ASSERT(position >= _data.begin() && position < _data.end(), "position out of range");
        (*position)->release();
        return _data.erase(position);
    }

    // Removes the first occurrence, or with removeAll every occurrence; each
    // occurrence is out of the vector before its release runs.
    void eraseObject(T object, bool removeAll = false)
    {
        if (removeAll) {
            // Test the same index again after a removal: it now holds the
            // next element, so adjacent duplicates are found too.
            for (size_t i = 0; i < _data.size();) {
                if (_data[i] == object) {
                    _data.erase(_data.begin() + static_cast<long>(i));
                    object->release();
                } else {
                    ++i;
                }
            }
        } else {
            auto it = std::find(_data.begin(), _data.end(), object);
            if (it != _data.end()) {
                _data.erase(it);
                object->release();
            }
        }
    }

    // Removes the last element, then releases it.
    void popBack()
    {
        KT_ASSERT(!_data.empty(), "popBack on an empty vector");
        T last = _data.back();
        _data.pop_back();
        last->release();
    }

    // Releases every element from the first to the last, then empties the
    // array; the capacity is kept.
    void clear()
    {
        for (T object : _data)
            object->release();
        _data.clear();
    }

private:
    void addRefForAllObjects()
    {
        for (T object : _data)
            object->retain();
    }

    std::vector<T> _data;
};

} // namespace kite
