#include "kite/platform/GLCallStream.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kite/base/ThreadPlatform.h"
#include "kite/platform/GLStateShadow.h"

namespace kite {

thread_local bool GLCallStream::t_queues = false;

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kCommandBytes = 64 * 1024;
constexpr size_t kPayloadBlockBytes = 1024 * 1024;
constexpr size_t kKeptPayloadBytes = 32 * 1024 * 1024;

size_t aligned(size_t bytes)
{
    return (bytes + kAlign - 1) & ~(kAlign - 1);
}

struct AlignedBytes
{
    struct Free
    {
        void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t(kAlign)); }
    };
    std::unique_ptr<unsigned char[], Free> data;
    size_t capacity = 0;

    explicit AlignedBytes(size_t bytes)
        : data(static_cast<unsigned char*>(::operator new[](bytes, std::align_val_t(kAlign))))
        , capacity(bytes)
    {
    }
};

// The copies a segment's calls read: blocks kept from segment to segment, so
// a frame's uploads allocate nothing once the blocks have grown to them.
struct Payload
{
    std::vector<AlignedBytes> blocks;
    size_t block = 0;
    size_t used = 0;

    void* take(size_t bytes)
    {
        bytes = aligned(bytes);
        if (!blocks.empty() && used + bytes <= blocks[block].capacity) {
            void* at = blocks[block].data.get() + used;
            used += bytes;
            return at;
        }
        size_t next = blocks.empty() ? 0 : block + 1;
        while (next < blocks.size() && blocks[next].capacity < bytes)
            ++next;
        if (next == blocks.size())
            blocks.emplace_back(std::max(kPayloadBlockBytes, bytes));
        block = next;
        used = bytes;
        return blocks[block].data.get();
    }

    // Whether [data, data + bytes) lies in one of the blocks taken from so far.
    bool holds(const void* data, size_t bytes) const
    {
        const auto* at = static_cast<const unsigned char*>(data);
        for (size_t b = 0; b < blocks.size() && b <= block; ++b) {
            const unsigned char* begin = blocks[b].data.get();
            const size_t taken = b == block ? used : blocks[b].capacity;
            if (at >= begin && at + bytes <= begin + taken)
                return true;
        }
        return false;
    }

    // Keeps at most kKeptPayloadBytes of blocks: a frame's uploads reuse
    // them, a one-off large texture does not hold its copy's memory.
    void clear()
    {
        block = 0;
        used = 0;
        size_t kept = 0;
        for (const AlignedBytes& b : blocks)
            kept += b.capacity;
        while (kept > kKeptPayloadBytes) {
            auto largest = std::max_element(blocks.begin(), blocks.end(), [](const AlignedBytes& a, const AlignedBytes& b) {
                return a.capacity < b.capacity;
            });
            kept -= largest->capacity;
            blocks.erase(largest);
        }
    }
};

// A run of queued calls handed to the GL thread at once.
struct Segment
{
    AlignedBytes commands {kCommandBytes};
    size_t size = 0;
    Payload payload;
    uint64_t ticket = 0;

    void* reserve(size_t bytes)
    {
        if (size + bytes > commands.capacity) {
            AlignedBytes grown(std::max(commands.capacity * 2, size + bytes));
            std::memcpy(grown.data.get(), commands.data.get(), size);
            commands = std::move(grown);
        }
        void* at = commands.data.get() + size;
        size += bytes;
        return at;
    }

    void clear()
    {
        size = 0;
        payload.clear();
    }
};

struct Stream
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Segment*> queued;
    std::vector<std::unique_ptr<Segment>> segments;
    std::vector<Segment*> spare;
    Segment* current = nullptr;
    uint64_t submitted = 0;
    uint64_t made = 0;
    uint64_t previousFrame = 0;
    uint64_t waited = 0;
    bool stopping = false;
    bool running = false;
    std::thread thread;
    // The frame space of the frame being made here and of the one before
    // it, which the GL thread may still be drawing; `building` is the first.
    Payload frames[2];
    int building = 0;
    // Run on the GL thread last, by stop().
    GLCallStream::Hook detach = nullptr;
    void* detachUser = nullptr;

    // A process that ends with the thread running (its view never closed)
    // ends the thread without making what is still queued: the driver may
    // already be going.
    ~Stream()
    {
        if (!thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            queued.clear();
            stopping = true;
            changed.notify_all();
        }
        thread.join();
    }

    // Under the lock.
    Segment* takeSpare()
    {
        if (!spare.empty()) {
            Segment* segment = spare.back();
            spare.pop_back();
            return segment;
        }
        segments.push_back(std::make_unique<Segment>());
        return segments.back().get();
    }

    // Hands the current segment over, if it holds calls; the ticket that is
    // made once everything queued so far is made.
    uint64_t submit()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (current->size > 0) {
            current->ticket = ++submitted;
            queued.push_back(current);
            current = takeSpare();
            changed.notify_all();
        }
        return submitted;
    }

    void waitMade(uint64_t ticket)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return made >= ticket; });
    }
};

Stream& stream()
{
    static Stream s;
    return s;
}

} // namespace

struct GLThreadLoop
{
    static void run(Stream& s);
};

void GLThreadLoop::run(Stream& s)
{
    for (;;) {
        Segment* segment = nullptr;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            s.changed.wait(lock, [&] { return !s.queued.empty() || s.stopping; });
            if (s.queued.empty())
                return;
            segment = s.queued.front();
            s.queued.pop_front();
        }
        GLCallStream::makeQueued(segment->commands.data.get(), segment->size);
        std::lock_guard<std::mutex> lock(s.mutex);
        s.made = segment->ticket;
        segment->clear();
        s.spare.push_back(segment);
        s.changed.notify_all();
    }
}

bool GLCallStream::start(Hook attach, Hook detach, void* user)
{
    Stream& s = stream();
    if (s.running || t_queues || !attach)
        return false;

    // The thread takes the context before anything is queued; a failure
    // leaves no thread.
    bool attached = false;
    bool answered = false;
    std::thread thread([&s, attach, user, &attached, &answered] {
        ThreadPlatform::nameCurrentThread("kite-gl");
        const bool ok = attach(user);
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            attached = ok;
            answered = true;
            s.changed.notify_all();
        }
        if (ok)
            GLThreadLoop::run(s);
    });
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.changed.wait(lock, [&] { return answered; });
    }
    if (!attached) {
        thread.join();
        return false;
    }

    std::lock_guard<std::mutex> lock(s.mutex);
    s.thread = std::move(thread);
    s.current = s.takeSpare();
    s.waited = 0;
    s.previousFrame = s.submitted;
    s.running = true;
    s.detach = detach;
    s.detachUser = user;
    GLStateShadow::reset();
    t_queues = true;
    return true;
}

void GLCallStream::stop()
{
    Stream& s = stream();
    if (!s.running || !t_queues)
        return;
    if (s.detach) {
        const Hook detach = s.detach;
        void* user = s.detachUser;
        post([detach, user] { detach(user); });
    }
    s.waitMade(s.submit());
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stopping = true;
        s.changed.notify_all();
    }
    s.thread.join();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.spare.push_back(s.current);
    s.current = nullptr;
    s.running = false;
    s.stopping = false;
    s.frames[0].clear();
    s.frames[1].clear();
    t_queues = false;
}

bool GLCallStream::isRunning()
{
    Stream& s = stream();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.running;
}

void GLCallStream::makeQueued(unsigned char* data, size_t bytes)
{
    size_t at = 0;
    while (at < bytes) {
        auto* entry = reinterpret_cast<Entry*>(data + at);
        entry->make(data + at + kEntryBytes);
        at += entry->bytes;
    }
}

void* GLCallStream::reserve(size_t bytes)
{
    return stream().current->reserve(bytes);
}

const void* GLCallStream::copy(const void* data, long long count, size_t each)
{
    if (!data || count <= 0 || each == 0)
        return nullptr;
    if (!t_queues)
        return data;
    const size_t bytes = static_cast<size_t>(count) * each;
    Stream& s = stream();
    Payload& payload = s.current->payload;
    // Written in copySpace or frameSpace: it lives as long as a copy would.
    if (payload.holds(data, bytes) || s.frames[s.building].holds(data, bytes))
        return data;
    void* at = payload.take(bytes);
    std::memcpy(at, data, bytes);
    return at;
}

void* GLCallStream::copySpace(size_t bytes)
{
    if (!t_queues || bytes == 0)
        return nullptr;
    return stream().current->payload.take(bytes);
}

void* GLCallStream::frameSpace(size_t bytes)
{
    if (!t_queues || bytes == 0)
        return nullptr;
    Stream& s = stream();
    return s.frames[s.building].take(bytes);
}

void GLCallStream::runWaiting(void (*make)(void*), void* closure)
{
    Stream& s = stream();
    post([make, closure] { make(closure); });
    s.waitMade(s.submit());
    ++s.waited;
}

void GLCallStream::endFrame()
{
    if (!t_queues)
        return;
    Stream& s = stream();
    const uint64_t ticket = s.submit();
    s.waitMade(s.previousFrame);
    s.previousFrame = ticket;
    // The frame before this one is drawn: its space serves the next frame.
    s.building ^= 1;
    s.frames[s.building].clear();
}

void GLCallStream::finish()
{
    if (!t_queues)
        return;
    Stream& s = stream();
    s.waitMade(s.submit());
}

uint64_t GLCallStream::waitedCalls()
{
    return stream().waited;
}

} // namespace kite
