#pragma once
// The process-wide instance of a shared container or directory: made on
// first use (two threads asking at once get the same one), forgotten by
// destroy, after which the next request makes a new, empty one. The slot owns
// one hold and every caller gets a hold of its own, so destroy never frees an
// instance that a state still reaches.

#include "app/dare/SharedRef.h"

#include <mutex>
#include <utility>

template <typename T>
class SharedSingleton
{
public:
    SharedRef<T> get()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_instance)
            _instance = new T();
        return SharedRef<T>::hold(_instance);
    }

    void destroy()
    {
        T* old = nullptr;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            old = std::exchange(_instance, nullptr);
        }
        if (old)
            old->releaseShared();
    }

private:
    std::mutex _mutex;
    T* _instance = nullptr;
};
