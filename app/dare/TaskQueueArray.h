#pragma once
// The task queue of every worker script thread, by thread id; the main
// state's queue is not here (it is reached directly). Process-wide and safe to
// use from any thread; the registry does not own the queues. Scripts cannot
// reach it.

#include <cstddef>
#include <cstdint>

#include "app/dare/LockedPointerMap.h"

class SubThreadTask;

class TaskQueueArray
{
public:
    // Made empty on first use, never freed; two threads asking at once get
    // the same registry.
    static TaskQueueArray* getInstance();

    // An id that is already registered keeps its queue.
    void insert(int32_t id, SubThreadTask* queue);
    // The queue of the id; null, with one line on standard output, when the
    // id is not registered.
    SubThreadTask* get(int32_t id);
    // Forgets the id; false when it was not registered.
    bool remove(int32_t id);
    // Forgets the id only while it names this queue.
    bool remove(int32_t id, SubThreadTask* queue);
    // Queues a reply on the queue of the id while the registry holds it, so
    // its worker cannot free it in between; false, with the absent line,
    // when the id has no queue or its queue is closed.
    bool addHandle(int32_t id, int replyHandler, const char* text, size_t length);

private:
    TaskQueueArray() = default;

    LockedPointerMap<int32_t, SubThreadTask> _queues;
};
