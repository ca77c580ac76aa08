#pragma once
// The two message queues of one WebSocket, each under its own mutex, its
// network thread, and the per-frame delivery of one message to the main thread.

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

#include "kite/base/Ref.h"

namespace kite {
namespace network {

class WebSocket;
class WsMessage;

class WsThreadHelper : public Ref
{
public:
    WsThreadHelper();
    ~WsThreadHelper() override;

    bool createThread(const WebSocket& ws);
    void quitSubThread() { _needQuit.store(true); }
    bool needQuit() const { return _needQuit.load(); }
    void joinSubThread();

    void sendMessageToUIThread(WsMessage* msg);
    void sendMessageToSubThread(WsMessage* msg);

    // Main thread, every frame: hands the first waiting message to the socket.
    virtual void update(float dt);

    // The network queue, for the writable callback.
    std::mutex& subThreadMutex() { return _subThreadWsMessageQueueMutex; }
    std::list<WsMessage*>& subThreadQueue() { return _subThreadWsMessageQueue; }
    bool hasMessageForSubThread();

private:
    friend class WebSocket;

    void wsThreadEntryFunc();
    static void freeMessage(WsMessage* msg);

    std::list<WsMessage*> _UIWsMessageQueue;
    std::list<WsMessage*> _subThreadWsMessageQueue;
    std::mutex _UIWsMessageQueueMutex;
    std::mutex _subThreadWsMessageQueueMutex;
    std::thread* _subThreadInstance;
    WebSocket* _ws;
    std::atomic<bool> _needQuit;
};

} // namespace network
} // namespace kite
