/*
 * Carries one TCP connection from connect to close and reports its events to ReceiveMsgPool. After
 * start, handle_connect picks one of two read styles: startRead and handle_read chain asynchronous
 * reads, while threadSyncRead loops and holds the I/O thread. Both pass their chunks through
 * deliver. Frames leave through the write queue, or directly through syncWrite. The handlers hold
 * a shared_ptr to the session, so it outlives its pending operations.
 */
#include "app/rwstream/asio/session.h"

#include "app/rwstream/ReceiveMsgPool.h"

#include <cstdio>

namespace kite {

using boost::asio::ip::tcp;

session::session(boost::asio::io_context& ioService, tcp::resolver::results_type endpoints, uint32_t connection)
    : _ioService(ioService)
    , _socket(ioService)
    , _endpoints(std::move(endpoints))
    , _readBuffer()
    , _connected(false)
    , _closed(false)
    , _blockingRead(0)
    , _connection(connection)
{
}

void session::start(int blockingRead)
{
    if (_connected)
        return;
    _blockingRead = blockingRead;
    auto self = shared_from_this();
    boost::asio::async_connect(_socket, _endpoints, [self](const boost::system::error_code& error, const tcp::endpoint&) {
        self->handle_connect(error);
    });
}

void session::handle_connect(const boost::system::error_code& error)
{
    // A close that came while the connect was pending counts as a failed connect too; the do_close
    // below then returns at once.
    if (error || _closed) {
        std::printf("客户端连接失败\n");
        std::fflush(stdout);
        ReceiveMsgPool::getInstance()->addConnectFailed(_connection);
        do_close();
        return;
    }
    _connected = true;
    ReceiveMsgPool::getInstance()->addStatus(_connection, 0);
    if (_blockingRead)
        threadSyncRead();
    else
        startRead();
}

void session::startRead()
{
    auto self = shared_from_this();
    // The next read begins after deliver has returned, so the one buffer is not overwritten while
    // the pool is being handed its bytes.
    _socket.async_read_some(boost::asio::buffer(_readBuffer, sizeof(_readBuffer)),
                            [self](const boost::system::error_code& error, size_t bytes) { self->handle_read(error, bytes); });
}

void session::handle_read(const boost::system::error_code& error, size_t bytes)
{
    if (error) {
        std::printf("客户端读失败\n");
        std::fflush(stdout);
        // A read cut off by closing the socket on this side ends with operation_aborted, which is
        // not worth an error line. The peer's orderly end arrives as an eof error and is printed.
        if (error != boost::asio::error::operation_aborted)
            std::fprintf(stderr, "%s\n", error.message().c_str());
        do_close();
        return;
    }
    if (deliver(bytes) && _connected)
        startRead();
}

bool session::deliver(size_t bytes)
{
    if (ReceiveMsgPool::getInstance()->addData(_connection, _readBuffer, uint32_t(bytes)))
        return true;
    std::printf("%s\n", ReceiveMsgPool::kFullReason);
    std::fflush(stdout);
    do_close(ReceiveMsgPool::kFullReason);
    return false;
}

void session::threadSyncRead()
{
    while (_connected) {
        boost::system::error_code error;
        // Read without _socketMutex, because the call may block for long and syncWrite needs the
        // mutex meanwhile. Clearing _connected does not wake it; the shutdown in interruptRead
        // does.
        const size_t bytes = _socket.read_some(boost::asio::buffer(_readBuffer, sizeof(_readBuffer)), error);
        if (error) {
            std::printf("接收出错 %s\n", error.message().c_str());
            std::fflush(stdout);
            do_close();
            return;
        }
        if (!deliver(bytes))
            return;
    }
}

void session::do_close(const std::string& reason)
{
    // exchange sets the flag and returns its old value in one step, so the first call alone goes
    // on.
    if (_closed.exchange(true))
        return;
    _connected = false;
    {
        std::lock_guard<std::mutex> lock(_socketMutex);
        boost::system::error_code ignored;
        _socket.close(ignored);
    }
    // Writes still waiting hear that they were not written.
    for (PendingWrite& pending : _writeQueue) {
        // Each promise is dropped once answered, since setting one twice throws. The entries stay
        // queued because a write being aborted may still refer to the front frame.
        if (pending.done)
            pending.done->set_value(false);
        pending.done.reset();
    }
    ReceiveMsgPool::getInstance()->addStatus(_connection, ReceiveMsgPool::kClosed, reason);
}

void session::interruptRead()
{
    std::lock_guard<std::mutex> lock(_socketMutex);
    if (_closed)
        return;
    boost::system::error_code ignored;
    _socket.shutdown(tcp::socket::shutdown_both, ignored);
}

void session::asyncWrite(const std::string& frame)
{
    auto self = shared_from_this();
    boost::asio::post(_ioService, [self, frame]() { self->do_write(frame); });
}

void session::do_write(const std::string& frame, std::shared_ptr<std::promise<bool>> done)
{
    if (_closed) {
        if (done)
            done->set_value(false);
        return;
    }
    // Taken before the push: an empty queue means no write is under way. Otherwise handle_write
    // reaches this frame in turn, as two async_write calls at once could mix their bytes.
    const bool idle = _writeQueue.empty();
    _writeQueue.push_back({frame, std::move(done)});
    if (idle)
        startWrite();
}

void session::startWrite()
{
    auto self = shared_from_this();
    // The buffer points into the queue itself. A deque leaves its elements in place on push_back,
    // so frames queued meanwhile do not move these bytes.
    const std::string& frame = _writeQueue.front().frame;
    boost::asio::async_write(_socket, boost::asio::buffer(frame.data(), frame.size()),
                             [self](const boost::system::error_code& error, size_t bytes) { self->handle_write(error, bytes); });
}

void session::handle_write(const boost::system::error_code& error, size_t)
{
    // A write ended by the connection's own close is no failure of its own.
    if (_writeQueue.empty() || _closed)
        return;
    if (error) {
        if (_writeQueue.front().done)
            std::printf("同步发送出错 %s\n", error.message().c_str());
        else
            std::printf("异步发送失败\n");
        std::fflush(stdout);
        do_close();
        return;
    }
    if (_writeQueue.front().done)
        _writeQueue.front().done->set_value(true);
    _writeQueue.pop_front();
    if (!_writeQueue.empty())
        startWrite();
}

bool session::syncWrite(const std::string& frame)
{
    boost::system::error_code error;
    {
        // The lock keeps do_close from closing the socket in mid-frame. Its block ends before
        // interruptRead, which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(_socketMutex);
        if (_closed)
            return false;
        boost::asio::write(_socket, boost::asio::buffer(frame.data(), frame.size()), error);
    }
    if (!error)
        return true;
    std::printf("同步发送出错 %s\n", error.message().c_str());
    std::fflush(stdout);
    // The read loop holds the I/O thread: end it, it closes the connection.
    interruptRead();
    auto self = shared_from_this();
    // Runs once the read loop has released the I/O thread; if the loop closed the session already,
    // this call does nothing.
    boost::asio::post(_ioService, [self]() { self->do_close(); });
    return false;
}

} // namespace kite
