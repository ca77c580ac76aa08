/*
 * Runs one connection on a detached thread that resolves the host, starts a session and then
 * serves the I/O service until it has no work left. Other threads reach the session by posting
 * work to that service, except for blocking-read mode, where some calls go to it directly. The
 * mutex guards the session pointer and the running flag, which decides whether posted work is
 * still accepted.
 */
#include "app/rwstream/asio/AsioClient.h"

#include "app/rwstream/ReceiveMsgPool.h"
#include "app/rwstream/asio/session.h"

#include <cstdio>
#include <future>
#include <thread>

namespace kite {

using boost::asio::ip::tcp;

AsioClient::AsioClient(uint32_t connection)
    : _running(false)
    , _port(0)
    , _blockingRead(0)
    , _connection(connection)
    , _ended(false)
{
}

void AsioClient::connect(const std::string& host, int port, int blockingRead)
{
    _host = host;
    _port = port;
    _blockingRead = blockingRead;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Set before the thread starts, so the thread's own reset to false can't be overwritten.
        _running = true;
    }
    // The thread's copy keeps this object alive until threadWork returns, even when the owner has
    // let go of it.
    auto self = shared_from_this();
    std::thread([self]() { self->threadWork(); }).detach();
}

void AsioClient::threadWork()
{
    tcp::resolver resolver(_ioService);
    boost::system::error_code error;
    char service[16];
    std::snprintf(service, sizeof(service), "%d", _port);
    tcp::resolver::results_type endpoints = resolver.resolve(tcp::v4(), _host, service, error);
    if (error || endpoints.empty()) {
        std::printf("客户端连接失败\n");
        std::fflush(stdout);
        // A failed lookup queues two records in this order, so the scripts hear the connect
        // failure first and the disconnect after it.
        ReceiveMsgPool::getInstance()->addConnectFailed(_connection);
        ReceiveMsgPool::getInstance()->addStatus(_connection, ReceiveMsgPool::kClosed);
    } else {
        auto connection = std::make_shared<session>(_ioService, endpoints, _connection);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _session = connection;
        }
        connection->start(_blockingRead);
    }
    _ioService.run();
    // Work posted between the end of run and this point still runs once:
    // a blocking send waits for its answer.
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _running = false;
    }
    // Running out of work leaves the service stopped, and a second run would return at once
    // without this restart.
    _ioService.restart();
    _ioService.run();
    _ended = true;
}

std::shared_ptr<session> AsioClient::currentSession() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _session;
}

bool AsioClient::post(std::function<void()> work)
{
    // Holding the lock over both check and post means accepted work is queued before the flag
    // drops, so the final run still executes it. Posting never runs the work inline, so the lock
    // isn't held during it.
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_running)
        return false;
    boost::asio::post(_ioService, std::move(work));
    return true;
}

bool AsioClient::isConnected() const
{
    std::shared_ptr<session> connection = currentSession();
    return connection && connection->connected();
}

void AsioClient::asyncSend(const std::string& frame)
{
    std::shared_ptr<session> connection = currentSession();
    // The copies of session and frame live as long as the queued work does.
    if (connection)
        post([connection, frame]() { connection->do_write(frame); });
}

bool AsioClient::syncSend(const std::string& frame)
{
    std::shared_ptr<session> connection = currentSession();
    if (!connection || !connection->connected())
        return false;
    if (_blockingRead)
        return connection->syncWrite(frame);
    // The I/O thread owns the socket: the frame joins its write queue behind
    // the frames sent before it, and the caller waits for it.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> written = done->get_future();
    if (!post([connection, frame, done]() { connection->do_write(frame, done); }))
        return false;
    try {
        // If the queued work is destroyed without setting a result, the broken promise throws here
        // and counts as a failed send.
        return written.get();
    } catch (const std::future_error&) {
        return false;
    }
}

void AsioClient::close()
{
    std::shared_ptr<session> connection = currentSession();
    if (!connection)
        return;
    if (_blockingRead)
        connection->interruptRead();
    post([connection]() { connection->do_close(); });
}

} // namespace kite
