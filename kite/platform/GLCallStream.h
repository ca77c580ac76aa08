#pragma once
// The engine's GL calls, made at once or drawn on a GL thread of their own.
//
// Every GL entry point of the engine (kite/platform/GLEntryPoints.rules)
// calls the driver directly, except on the thread that started a GL thread:
// there its calls are queued in order, with copies of the memory they read,
// and the GL thread, which holds the context, makes them. A call with a
// result, or one that reads memory later, waits until the GL thread has made
// it (and everything queued before it), so its pointers stay valid. A frame
// ends with endFrame(), which lets the GL thread draw it while the caller
// goes on with the next frame, at most one frame ahead.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace kite {

class GLCallStream
{
public:
    // True on the thread whose GL calls are queued.
    static bool queuesHere() { return t_queues; }

    // Starts the GL thread: `attach(user)` runs on it first and must make the
    // context current there (the caller has released it); `detach(user)` runs
    // on it last. False, with no thread left, when attach fails or a thread
    // runs already.
    using Hook = bool (*)(void* user);
    static bool start(Hook attach, Hook detach, void* user);
    // Makes every queued call, runs detach and ends the thread; the calling
    // thread's calls are made at once again (the caller takes the context back).
    static void stop();
    static bool isRunning();

    // `f` made on the GL thread after what is queued, without waiting, or at
    // once where calls are not queued. `f` is copied bytewise: it may hold
    // values and pointers to memory that outlives the call (copy()).
    template <class F>
    static void post(F&& f);
    // `f` made on the GL thread, waiting for it, or at once where calls are
    // not queued.
    template <class F>
    static void run(F&& f);
    // A copy of `count` items of `each` bytes at `data` that lives until the
    // queued calls made with it are made; null for null data or no items.
    // Memory from copySpace is taken as it stands, without a copy.
    static const void* copy(const void* data, long long count, size_t each);
    // Where calls are queued, `bytes` bytes (16-byte aligned) that live as
    // copy()'s copies do, for the caller to write what a call it queues next
    // reads: the data is then written once, where the GL thread reads it. The
    // call must be queued before any call that waits or the frame's end
    // (which hand the queued calls over). Null where calls are not queued.
    static void* copySpace(size_t bytes);
    // The same for the frame: `bytes` bytes that live until the GL thread
    // has made every call queued before the frame's end (endFrame), however
    // many calls wait in between; copy() takes them as they stand too. Null
    // where calls are not queued.
    static void* frameSpace(size_t bytes);

    // Hands the frame's calls to the GL thread and waits until it has drawn
    // the frame before. Without a GL thread, nothing.
    static void endFrame();
    // Waits until every queued call is made.
    static void finish();

    // Calls that had to wait for the GL thread, since the thread started.
    static uint64_t waitedCalls();

private:
    struct Entry
    {
        void (*make)(void* closure);
        uint32_t bytes;
    };
    static constexpr size_t kEntryBytes = (sizeof(Entry) + 15) & ~size_t(15);

    static void* reserve(size_t bytes);
    static void runWaiting(void (*make)(void*), void* closure);
    // Makes the queued entries of `bytes` bytes at `data` (the GL thread).
    static void makeQueued(unsigned char* data, size_t bytes);
    friend struct GLThreadLoop;

    static thread_local bool t_queues;
};

template <class F>
void GLCallStream::post(F&& f)
{
    using Closure = std::decay_t<F>;
    if (!t_queues) {
        f();
        return;
    }
    static_assert(std::is_trivially_copyable<Closure>::value && std::is_trivially_destructible<Closure>::value,
                  "a queued GL call is copied bytewise");
    static_assert(alignof(Closure) <= 16, "a queued GL call is aligned to 16 bytes");
    constexpr size_t bytes = kEntryBytes + ((sizeof(Closure) + 15) & ~size_t(15));
    void* at = reserve(bytes);
    auto* entry = static_cast<Entry*>(at);
    entry->make = [](void* closure) { (*static_cast<Closure*>(closure))(); };
    entry->bytes = static_cast<uint32_t>(bytes);
    new (static_cast<unsigned char*>(at) + kEntryBytes) Closure(std::forward<F>(f));
}

template <class F>
void GLCallStream::run(F&& f)
{
    if (!t_queues) {
        f();
        return;
    }
    using Callable = std::remove_reference_t<F>;
    runWaiting([](void* callable) { (*static_cast<Callable*>(callable))(); },
               const_cast<void*>(static_cast<const void*>(&f)));
}

} // namespace kite
