/*
 * Carries messages between one socket's network thread and the main thread through two separately
 * locked queues. The network thread runs the socket's loop until it returns nonzero or quitting is
 * requested, while the scheduler calls update on the main thread to take one message a frame.
 * Queued messages belong to this helper until they are taken out.
 */
#include "kite/network/WsThreadHelper.h"

#include "kite/base/BaseContext.h"
#include "kite/base/Scheduler.h"
#include "kite/network/WebSocket.h"
#include "kite/network/WsMessage.h"

namespace kite {
namespace network {

WsThreadHelper::WsThreadHelper()
    : _subThreadInstance(nullptr)
    , _ws(nullptr)
    , _needQuit(false)
{
    BaseContext::current()->getScheduler()->schedulePerFrame([this](float dt) { update(dt); }, this, 0, false);
}

// Order matters: updates stop first, then the join guarantees that nothing else touches the
// queues, so they are drained without locks. The join does not request the quit itself; unless the
// loop has ended on its own, quitSubThread must come first or this waits on.
WsThreadHelper::~WsThreadHelper()
{
    BaseContext::current()->getScheduler()->unscheduleAllForTarget(this);
    joinSubThread();
    delete _subThreadInstance;
    for (WsMessage* msg : _UIWsMessageQueue)
        freeMessage(msg);
    for (WsMessage* msg : _subThreadWsMessageQueue)
        freeMessage(msg);
}

void WsThreadHelper::freeMessage(WsMessage* msg)
{
    // Messages without data carry a null obj, and then only the message is deleted.
    if (auto* data = static_cast<WebSocket::Data*>(msg->obj)) {
        delete[] data->bytes;
        delete data;
    }
    delete msg;
}

bool WsThreadHelper::createThread(const WebSocket& ws)
{
    // Set before the thread starts, because its entry function uses _ws at once.
    _ws = const_cast<WebSocket*>(&ws);
    _subThreadInstance = new std::thread(&WsThreadHelper::wsThreadEntryFunc, this);
    return true;
}

void WsThreadHelper::joinSubThread()
{
    if (_subThreadInstance && _subThreadInstance->joinable())
        _subThreadInstance->join();
}

void WsThreadHelper::wsThreadEntryFunc()
{
    _ws->onSubThreadStarted();
    while (!_needQuit.load()) {
        if (_ws->onSubThreadLoop() != 0)
            break;
    }
    // The context is destroyed on the network thread, before the socket is told that the thread
    // has ended.
    _ws->destroyContext();
    _ws->onSubThreadEnded();
}

void WsThreadHelper::sendMessageToUIThread(WsMessage* msg)
{
    std::lock_guard<std::mutex> lock(_UIWsMessageQueueMutex);
    _UIWsMessageQueue.push_back(msg);
}

void WsThreadHelper::sendMessageToSubThread(WsMessage* msg)
{
    std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
    _subThreadWsMessageQueue.push_back(msg);
}

bool WsThreadHelper::hasMessageForSubThread()
{
    std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
    return !_subThreadWsMessageQueue.empty();
}

void WsThreadHelper::update(float dt)
{
    (void)dt;
    WsMessage* msg = nullptr;
    {
        // The lock covers only the removal, so the network thread can queue more while the
        // delegate runs. Three waiting messages take three frames.
        std::lock_guard<std::mutex> lock(_UIWsMessageQueueMutex);
        if (_UIWsMessageQueue.empty())
            return;
        msg = _UIWsMessageQueue.front();
        _UIWsMessageQueue.pop_front();
    }
    // The delegate may destroy the socket, and with it this helper's last
    // outside reference, while the message is handled.
    retain();
    if (_ws) {
        _ws->onUIThreadReceiveMessage(msg);
        // Only the message is deleted here; its data is left to the socket's handler.
        delete msg;
    } else {
        // No socket to hand it to: its data goes with it.
        freeMessage(msg);
    }
    release();
}

} // namespace network
} // namespace kite
