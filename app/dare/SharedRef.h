#pragma once
// One hold on a SharedCount object, dropped when the SharedRef goes away.
// What the directories and singletons hand out: the hold is taken under the
// lock that found the object, so another thread's remove cannot free it
// before the caller has it.

#include <utility>

template <typename T>
class SharedRef
{
public:
    SharedRef() = default;

    // Takes over a hold the caller owns (a new object's first one).
    static SharedRef adopt(T* object)
    {
        SharedRef ref;
        ref._object = object;
        return ref;
    }

    // Takes a new hold; null stays null.
    static SharedRef hold(T* object)
    {
        if (object)
            object->retainShared();
        return adopt(object);
    }

    SharedRef(const SharedRef& other)
        : _object(other._object)
    {
        if (_object)
            _object->retainShared();
    }

    SharedRef(SharedRef&& other) noexcept
        : _object(std::exchange(other._object, nullptr))
    {
    }

    SharedRef& operator=(SharedRef other) noexcept
    {
        std::swap(_object, other._object);
        return *this;
    }

    ~SharedRef()
    {
        if (_object)
            _object->releaseShared();
    }

    T* get() const { return _object; }
    T* operator->() const { return _object; }
    explicit operator bool() const { return _object != nullptr; }

    // Hands the hold to the caller, who must drop it.
    T* release() { return std::exchange(_object, nullptr); }

private:
    T* _object = nullptr;
};
