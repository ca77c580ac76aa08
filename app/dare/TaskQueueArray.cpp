/*
 * Finds worker queues by thread id through a locked map. get hands the caller a bare pointer,
 * whereas addHandle posts from inside the map's callback. Removal can also name the queue, which
 * spares an entry that belongs to another one.
 */
#include "app/dare/TaskQueueArray.h"

#include "app/dare/SubThreadTask.h"

#include <cstdio>

TaskQueueArray* TaskQueueArray::getInstance()
{
    static TaskQueueArray* instance = new TaskQueueArray();
    return instance;
}

void TaskQueueArray::insert(int32_t id, SubThreadTask* queue)
{
    _queues.insert(id, queue);
}

SubThreadTask* TaskQueueArray::get(int32_t id)
{
    SubThreadTask* queue = nullptr;
    if (!_queues.find(id, &queue)) {
        std::printf("err: TaskQueueArray::get() 没有此键值\n");
        return nullptr;
    }
    return queue;
}

bool TaskQueueArray::remove(int32_t id)
{
    return _queues.remove(id);
}

bool TaskQueueArray::remove(int32_t id, SubThreadTask* queue)
{
    return _queues.remove(id, queue);
}

bool TaskQueueArray::addHandle(int32_t id, int replyHandler, const char* text, size_t length)
{
    // Stays false for an unknown id and becomes false again when a closed queue refuses, so one
    // test covers both.
    bool queued = false;
    _queues.withValue(id, [&](SubThreadTask* queue) { queued = queue->addHandle(replyHandler, text, length); });
    // A worker that has run its last work takes no reply either.
    if (!queued)
        std::printf("err: TaskQueueArray::get() 没有此键值\n");
    return queued;
}
